#include "cli/Streams.h"

#include "cli/Io.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace cli {

namespace {

constexpr size_t ChunkSize = TInput::BlockSize;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // A lone surrogate comes out as its three bytes, which are not valid
        // UTF-8: the line fails and shows it, nothing is replaced.
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

size_t FindLineBreak(std::string_view text, size_t from) {
    for (size_t at = from; at < text.size(); ++at) {
        if (text[at] == '\n' || text[at] == '\r') {
            return at;
        }
    }
    return text.size();
}

} // namespace

TOutputBuffer::TOutputBuffer(int descriptor) : descriptor_(descriptor), buffer_(ChunkSize) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

TOutputBuffer::~TOutputBuffer() {
    Flush();
}

TOutputBuffer::int_type TOutputBuffer::overflow(int_type c) {
    if (!Flush()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize TOutputBuffer::xsputn(const char* data, std::streamsize size) {
    if (error_ != 0) {
        return 0;
    }
    const auto length = static_cast<size_t>(size);
    if (length < buffer_.size()) {
        return std::streambuf::xsputn(data, size);
    }
    // A long text goes out as it is, not through the buffer a piece at a time.
    return Flush() && WriteAll(data, length) ? size : 0;
}

int TOutputBuffer::sync() {
    return Flush() ? 0 : -1;
}

bool TOutputBuffer::WriteAll(const char* data, size_t size) {
    const char* at = data;
    const char* const end = data + size;
    while (error_ == 0 && at < end) {
        const TIoResult result = WriteSome(descriptor_, at, static_cast<size_t>(end - at));
        // A write that moves nothing and names no error would repeat forever.
        error_ = result.Error != 0 ? result.Error : (result.Count == 0 ? EIO : 0);
        at += result.Count;
    }
    return error_ == 0;
}

bool TOutputBuffer::Flush() {
    WriteAll(pbase(), static_cast<size_t>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

TInput::TInput(int descriptor)
    : TInput([descriptor](char* data, size_t size) { return ReadSome(descriptor, data, size); }) {}

TInput::TInput(TReadFunction read) : read_(std::move(read)) {}

TInput::~TInput() {
    std::free(text_);
}

void TInput::AssumeUtf16(bool littleEndian) {
    encoding_ = littleEndian ? TTextEncoding::Utf16LittleEndian : TTextEncoding::Utf16BigEndian;
}

bool TInput::Fill() {
    const size_t before = end_ - start_;
    while (end_ - start_ == before) {
        if (error_ != 0 || Ended() || !ReadBlock()) {
            return false;
        }
    }
    return true;
}

void TInput::FillTo(size_t size) {
    while (end_ - start_ < size && Fill()) {
    }
}

char* TInput::Room(size_t size) {
    if (start_ > 0) {
        // Move what is left of the text to the front before growing.
        std::memmove(text_, text_ + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (capacity_ - end_ < size) {
        // Half as much again, not twice: a single long field then peaks at
        // about one and a half times its size.
        const size_t wanted = std::max(end_ + size, capacity_ + capacity_ / 2);
        void* grown = std::realloc(text_, wanted);
        if (!grown) {
            throw std::bad_alloc();
        }
        text_ = static_cast<char*>(grown);
        capacity_ = wanted;
    }
    return text_ + end_;
}

// Reads one block and decodes it; false on an error.
bool TInput::ReadBlock() {
    const bool utf16 = encoding_ != TTextEncoding::Utf8;
    if (decided_ && !utf16) {
        const TIoResult result = Read(Room(ChunkSize), ChunkSize);
        error_ = result.Error;
        ended_ = result.Count == 0;
        end_ += result.Count;
        return error_ == 0;
    }
    // Read into a block of its own rather than onto the end of raw_, which
    // would clear a whole block's worth of bytes at every read however few
    // it gave: a pipe or a console gives a few bytes at a time.
    if (!block_) {
        block_ = std::make_unique_for_overwrite<char[]>(ChunkSize);
    }
    const TIoResult result = Read(block_.get(), ChunkSize);
    raw_.append(block_.get(), result.Count);
    error_ = result.Error;
    if (error_ != 0) {
        return false;
    }
    ended_ = result.Count == 0;
    if (!decided_) {
        DetectMark();
    }
    if (!decided_) {
        return true;
    }
    if (encoding_ != TTextEncoding::Utf8) {
        DecodeUtf16();
    } else if (!raw_.empty()) {
        std::memcpy(Room(raw_.size()), raw_.data(), raw_.size());
        end_ += raw_.size();
        raw_.clear();
    }
    return true;
}

TIoResult TInput::Read(char* data, size_t size) {
    const TIoResult result = read_(data, size);
    // A read that claims more than it was given room for wrote past the
    // block; what it gave cannot be trusted.
    if (result.Count > size) {
        return {0, EIO};
    }
    // An error is the read's whole result: no byte it gave with one is kept.
    return result.Error != 0 ? TIoResult{0, result.Error} : result;
}

// Decides once enough bytes are in to tell a byte-order mark, and drops it.
void TInput::DetectMark() {
    const std::string_view start(raw_);
    const bool assumed = encoding_ != TTextEncoding::Utf8;
    for (const TTextEncoding encoding :
         {TTextEncoding::Utf8, TTextEncoding::Utf16LittleEndian, TTextEncoding::Utf16BigEndian}) {
        const std::string_view mark = MarkOf(encoding);
        // A mark that disagrees with the order the caller named is text.
        if (assumed && encoding != encoding_) {
            continue;
        }
        if (start.starts_with(mark)) {
            encoding_ = encoding;
            mark_ = true;
            decided_ = true;
            raw_.erase(0, mark.size());
            return;
        }
        // The bytes so far may still be the start of a mark that a pipe
        // delivers in pieces; wait for more unless the input has ended.
        if (mark.starts_with(start) && !ended_) {
            return;
        }
    }
    decided_ = true;
}

void TInput::DecodeUtf16() {
    const bool little = encoding_ == TTextEncoding::Utf16LittleEndian;
    std::string decoded;
    decoded.reserve(raw_.size());
    size_t at = 0;
    for (; at + 1 < raw_.size(); at += 2) {
        const auto first = static_cast<unsigned char>(raw_[at]);
        const auto second = static_cast<unsigned char>(raw_[at + 1]);
        const auto unit = static_cast<char16_t>(little ? first | second << 8 : first << 8 | second);
        if (highSurrogate_ != 0) {
            const char16_t high = std::exchange(highSurrogate_, 0);
            if (IsLowSurrogate(unit)) {
                AppendUtf8(decoded, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                continue;
            }
            AppendUtf8(decoded, high);
        }
        if (IsHighSurrogate(unit)) {
            highSurrogate_ = unit;
        } else {
            AppendUtf8(decoded, unit);
        }
    }
    raw_.erase(0, at); // an odd byte waits for its partner
    if (ended_) {
        if (highSurrogate_ != 0) {
            AppendUtf8(decoded, std::exchange(highSurrogate_, 0));
        }
        if (!raw_.empty()) {
            oddByte_ = raw_[0]; // it never got one
            raw_.clear();
        }
    }
    if (!decoded.empty()) {
        std::memcpy(Room(decoded.size()), decoded.data(), decoded.size());
        end_ += decoded.size();
    }
}

TLineEnd LineEndAt(std::string_view text, size_t at, bool ended, size_t& length) {
    if (text[at] == '\n') {
        length = 1;
        return TLineEnd::Ends;
    }
    if (text[at] != '\r') {
        return TLineEnd::None;
    }
    if (at + 1 == text.size() && !ended) {
        return TLineEnd::NeedMore;
    }
    length = at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    return TLineEnd::Ends;
}

bool TLineReader::ReadLine(TLine& line) {
    input_.Consume(std::exchange(pending_, 0));
    size_t searched = 0; // how much of the text is known to hold no line end
    while (true) {
        const std::string_view text = input_.Text();
        const size_t at = FindLineBreak(text, searched);
        size_t length = 0;
        const TLineEnd end =
            at < text.size() ? LineEndAt(text, at, input_.Ended(), length) : TLineEnd::NeedMore;
        if (end == TLineEnd::Ends) {
            line = {text.substr(0, at), text.substr(at, length), false};
            pending_ = at + length;
            return true;
        }
        searched = at;
        if (input_.Ended()) {
            const bool half = input_.OddByte().has_value() && !oddByteHandedOut_;
            if (text.empty() && !half) {
                return false;
            }
            // The last line had no line end, or is only the half character.
            oddByteHandedOut_ = oddByteHandedOut_ || half;
            line = {text, {}, half};
            pending_ = text.size();
            return true;
        }
        if (!input_.Fill() && input_.Error() != 0) {
            return false;
        }
    }
}

} // namespace cli
