#include "cli/Streams.h"

#include "cli/Io.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace cli {

namespace {

constexpr size_t ChunkSize = 64 * 1024;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // A lone surrogate comes out as its three bytes, which are not valid
        // UTF-8: the line fails and shows them, nothing is replaced.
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
    return std::streambuf::xsputn(data, size);
}

int TOutputBuffer::sync() {
    return Flush() ? 0 : -1;
}

bool TOutputBuffer::Flush() {
    const char* at = pbase();
    while (error_ == 0 && at < pptr()) {
        const TIoResult result = WriteSome(descriptor_, at, static_cast<size_t>(pptr() - at));
        // A write that moves nothing and names no error would repeat forever.
        error_ = result.Error != 0 ? result.Error : (result.Count == 0 ? EIO : 0);
        at += result.Count;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

TLineReader::TLineReader(int descriptor) : descriptor_(descriptor) {}

TLineReader::~TLineReader() {
    std::free(text_);
}

bool TLineReader::ReadLine(std::string_view& line) {
    if (!ReadLineWithEnd(line)) {
        return false;
    }
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return true;
}

bool TLineReader::ReadLineWithEnd(std::string_view& line) {
    size_t searched = 0; // how much of the text is known to hold no "\n"
    while (true) {
        const char* const begin = text_ + start_;
        const size_t length = end_ - start_;
        const void* const found =
            length > searched ? std::memchr(begin + searched, '\n', length - searched) : nullptr;
        if (found) {
            const auto newline = static_cast<size_t>(static_cast<const char*>(found) - begin);
            line = std::string_view(begin, newline + 1);
            start_ += newline + 1;
            return true;
        }
        searched = length;
        if (!Fill()) {
            if (error_ != 0 || end_ == start_) {
                return false;
            }
            line = std::string_view(text_ + start_, end_ - start_); // the last line had no "\n"
            start_ = end_;
            return true;
        }
    }
}

char* TLineReader::Room(size_t size) {
    if (start_ > 0) {
        // Move what is left of the text to the front before growing.
        std::memmove(text_, text_ + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (capacity_ - end_ < size) {
        const size_t wanted = std::max(end_ + size, 2 * capacity_);
        void* grown = std::realloc(text_, wanted);
        if (!grown) {
            throw std::bad_alloc();
        }
        text_ = static_cast<char*>(grown);
        capacity_ = wanted;
    }
    return text_ + end_;
}

void TLineReader::Append(std::string_view decoded) {
    if (decoded.empty()) {
        return; // nothing to copy, and no block yet to copy it to
    }
    std::memcpy(Room(decoded.size()), decoded.data(), decoded.size());
    end_ += decoded.size();
}

bool TLineReader::Fill() {
    const size_t before = end_ - start_;
    while (end_ - start_ == before) {
        if (ended_) {
            return false;
        }
        if (encoding_ == TEncoding::Utf8) {
            const TIoResult result = ReadSome(descriptor_, Room(ChunkSize), ChunkSize);
            error_ = result.Error;
            ended_ = result.Count == 0;
            end_ += result.Count;
            if (error_ != 0) {
                return false;
            }
            continue;
        }
        const size_t kept = raw_.size();
        raw_.resize(kept + ChunkSize);
        const TIoResult result = ReadSome(descriptor_, raw_.data() + kept, ChunkSize);
        raw_.resize(kept + result.Count);
        error_ = result.Error;
        if (error_ != 0) {
            return false;
        }
        ended_ = result.Count == 0;
        if (encoding_ == TEncoding::Unknown) {
            DetectEncoding();
        }
        if (encoding_ == TEncoding::Utf8) {
            Append(raw_);
            raw_.clear();
        } else if (encoding_ != TEncoding::Unknown) {
            DecodeUtf16(raw_);
        }
    }
    return true;
}

// Decides once enough bytes are in to tell a byte-order mark, and drops it.
void TLineReader::DetectEncoding() {
    const std::string_view start(raw_);
    if (start.starts_with("\xEF\xBB\xBF")) {
        encoding_ = TEncoding::Utf8;
        utf8Mark_ = true;
        raw_.erase(0, 3);
    } else if (start.starts_with("\xFF\xFE")) {
        encoding_ = TEncoding::Utf16LittleEndian;
        raw_.erase(0, 2);
    } else if (start.starts_with("\xFE\xFF")) {
        encoding_ = TEncoding::Utf16BigEndian;
        raw_.erase(0, 2);
    } else {
        // The bytes so far may still be the start of a mark that a pipe
        // delivers in pieces; wait for more unless the input has ended.
        const bool couldBeMark = std::string_view("\xEF\xBB\xBF").starts_with(start) ||
                                 std::string_view("\xFF\xFE").starts_with(start) ||
                                 std::string_view("\xFE\xFF").starts_with(start);
        if (!couldBeMark || ended_) {
            encoding_ = TEncoding::Utf8;
        }
    }
}

void TLineReader::DecodeUtf16(std::string_view bytes) {
    const bool little = encoding_ == TEncoding::Utf16LittleEndian;
    std::string decoded;
    size_t at = 0;
    for (; at + 1 < bytes.size(); at += 2) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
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
        decoded += raw_; // a last odd byte is passed on as it is
        raw_.clear();
    }
    Append(decoded);
}

} // namespace cli
