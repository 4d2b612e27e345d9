#include "cli/Streams.h"

#include "cli/Io.h"
#include "cli/Utf16Vector.h"
#include "core/VisibleText.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cli {

namespace {

constexpr size_t ChunkSize = TInput::BlockSize;

// Writes c as UTF-8 at out, at most four bytes; where the bytes end.
char* PutUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | c >> 6);
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // A lone surrogate comes out as its three bytes, which are not valid
        // UTF-8: the line fails and shows it, nothing is replaced.
        *out++ = static_cast<char>(0xE0 | c >> 12);
        *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | c >> 18);
        *out++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

template <bool LittleEndian> char* PutUnit(char* out, char16_t unit) {
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    out[0] = LittleEndian ? low : high;
    out[1] = LittleEndian ? high : low;
    return out + 2;
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// Chinese is three bytes a character, and these leads with two
// continuation bytes are always a character of their own, never overlong
// and never a surrogate.
bool IsPlainThreeBytes(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    return lead >= 0xE1 && lead <= 0xEF && lead != 0xED && at + 3 <= text.size() &&
           IsContinuation(text[at + 1]) && IsContinuation(text[at + 2]);
}

#if defined(__SSE2__)
constexpr size_t AsciiBlock = 16;

// The block at data widened to UTF-16 at out, which moves past the ASCII
// bytes it begins with; how many they are. Widening all sixteen and keeping
// only those saves a branch a byte where ASCII and Chinese take turns.
template <bool LittleEndian> size_t PutAscii(const char* data, char*& out) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    const __m128i zero = _mm_setzero_si128();
    const __m128i first =
        LittleEndian ? _mm_unpacklo_epi8(bytes, zero) : _mm_unpacklo_epi8(zero, bytes);
    const __m128i second =
        LittleEndian ? _mm_unpackhi_epi8(bytes, zero) : _mm_unpackhi_epi8(zero, bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    const size_t ascii = high == 0 ? AsciiBlock : static_cast<size_t>(std::countr_zero(high));
    out += 2 * ascii;
    return ascii;
}

// The same for the last bytes of a text, data[at, stop), fewer than a
// block, which would else go one by one: read as the text's last block, so
// data needs a block's bytes before stop. Writes two blocks of units at out
// whatever it keeps.
constexpr bool AsciiEndInBlocks = true;

template <bool LittleEndian>
size_t PutAsciiEnd(const char* data, size_t at, size_t stop, char*& out) {
    const size_t from = stop - AsciiBlock;
    const size_t before = at - from; // bytes of the block that are done
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
    const __m128i zero = _mm_setzero_si128();
    // Widened through a buffer, which moves them by a count known only now.
    alignas(16) char units[4 * AsciiBlock] = {};
    _mm_store_si128(reinterpret_cast<__m128i*>(units),
                    LittleEndian ? _mm_unpacklo_epi8(bytes, zero) : _mm_unpacklo_epi8(zero, bytes));
    _mm_store_si128(reinterpret_cast<__m128i*>(units + 16),
                    LittleEndian ? _mm_unpackhi_epi8(bytes, zero) : _mm_unpackhi_epi8(zero, bytes));
    const char* const kept = units + 2 * before;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept + 16)));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes)) >> before;
    const auto ascii = static_cast<size_t>(std::countr_zero(high | 1u << (stop - at)));
    out += 2 * ascii;
    return ascii;
}
#else
// Without SSE2 (32-bit Windows may not have it, WebAssembly has none here):
// eight bytes at a time where all are ASCII, else none.
constexpr size_t AsciiBlock = 8;

template <bool LittleEndian> size_t PutAscii(const char* data, char*& out) {
    uint64_t block = 0;
    std::memcpy(&block, data, sizeof block);
    if ((block & 0x8080808080808080u) != 0) {
        return 0;
    }
    for (size_t i = 0; i < AsciiBlock; ++i) {
        out = PutUnit<LittleEndian>(out, static_cast<char16_t>(data[i]));
    }
    return AsciiBlock;
}

constexpr bool AsciiEndInBlocks = false;

template <bool LittleEndian> size_t PutAsciiEnd(const char*, size_t, size_t, char*&) {
    return 0;
}
#endif

// What PutUtf16 may write past two bytes a byte: the rest of a character
// that begins before its stop, and PutAsciiEnd's two blocks.
constexpr size_t Utf16Slack = 6 + (AsciiEndInBlocks ? 4 * AsciiBlock : 0);

// Writes text[where, stop) as UTF-16 at to, and the rest of a character
// that begins before stop; where and to move past what was done. Nothing but
// the surrogates TInput writes is taken that is not UTF-8: false there.
template <bool LittleEndian>
bool PutUtf16(std::string_view text, size_t& where, size_t stop, char*& to) {
    // Through copies of its own: a byte stored through a char* might be a
    // byte of any object, and the compiler would read the references'
    // values back from memory after each.
    size_t at = where;
    char* out = to;
    const auto done = [&](bool converted) {
        where = at;
        to = out;
        return converted;
    };
    while (at < stop) {
        // ASCII a block at a time: most of any table.
        if (at + AsciiBlock <= stop) {
            const size_t ascii = PutAscii<LittleEndian>(text.data() + at, out);
            at += ascii;
            if (ascii == AsciiBlock) {
                continue;
            }
        } else if (AsciiEndInBlocks && stop >= AsciiBlock) {
            at += PutAsciiEnd<LittleEndian>(text.data(), at, stop, out);
            if (at == stop) {
                break;
            }
        }
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            out = PutUnit<LittleEndian>(out, static_cast<char16_t>(text[at]));
            ++at;
            continue;
        }
        if (IsPlainThreeBytes(text, at)) {
            // A run of them, as Chinese comes.
            do {
                const auto c = static_cast<char16_t>(
                    (text[at] & 0x0F) << 12 | (text[at + 1] & 0x3F) << 6 | (text[at + 2] & 0x3F));
                out = PutUnit<LittleEndian>(out, c);
                at += 3;
            } while (at < stop && IsPlainThreeBytes(text, at));
            continue;
        }
        const core::TUtf8Sequence sequence = core::DecodeUtf8(text.substr(at));
        if (sequence.Length == 0) {
            const char32_t surrogate = core::EncodedSurrogate(text.substr(at));
            if (surrogate == 0) {
                return done(false);
            }
            out = PutUnit<LittleEndian>(out, static_cast<char16_t>(surrogate));
            at += 3;
            continue;
        }
        const char32_t c = sequence.CodePoint;
        if (c < 0x10000) {
            out = PutUnit<LittleEndian>(out, static_cast<char16_t>(c));
        } else {
            out = PutUnit<LittleEndian>(out, static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out =
                PutUnit<LittleEndian>(out, static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        at += sequence.Length;
    }
    return done(true);
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

#if defined(__SSE2__)
constexpr size_t AsciiUnits = 16;

// The units at bytes narrowed to bytes at out, which moves past the ASCII
// units they begin with; how many they are. Sixteen at a time: a table's
// ASCII comes in runs longer than eight.
template <bool LittleEndian> size_t NarrowAscii(const unsigned char* bytes, char*& out) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
    // Read as little-endian lanes, a big-endian unit has its high byte low.
    const __m128i notAscii = _mm_set1_epi16(static_cast<int16_t>(LittleEndian ? 0xFF80 : 0x80FF));
    const auto low = [](__m128i units) {
        return LittleEndian ? units : _mm_srli_epi16(units, 8);
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low(first), low(second)));
    const auto ascii = [&](__m128i units) {
        return _mm_cmpeq_epi16(_mm_and_si128(units, notAscii), _mm_setzero_si128());
    };
    // A bit a unit, set where it is ASCII.
    const auto asciiBits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii(first), ascii(second))));
    const unsigned others = ~asciiBits & 0xFFFFu;
    const size_t count = others == 0 ? AsciiUnits : static_cast<size_t>(std::countr_zero(others));
    out += count;
    return count;
}
#else
constexpr size_t AsciiUnits = 4;

template <bool LittleEndian> size_t NarrowAscii(const unsigned char* bytes, char*& out) {
    constexpr size_t Low = LittleEndian ? 0 : 1; // where a unit's low byte is
    const bool ascii =
        ((bytes[Low] | bytes[Low + 2] | bytes[Low + 4] | bytes[Low + 6]) & 0x80) == 0 &&
        (bytes[1 - Low] | bytes[3 - Low] | bytes[5 - Low] | bytes[7 - Low]) == 0;
    if (!ascii) {
        return 0;
    }
    for (size_t i = 0; i < AsciiUnits; ++i) {
        out[i] = static_cast<char>(bytes[2 * i + Low]);
    }
    out += AsciiUnits;
    return AsciiUnits;
}
#endif

// Decodes the whole UTF-16 units of raw as UTF-8 at to, which moves past
// what was written; heldHigh is a surrogate whose partner may come next. How
// many bytes were decoded: all but an odd last one.
template <bool LittleEndian>
size_t DecodeUnits(std::string_view raw, char16_t& heldHigh, char*& to) {
    constexpr size_t Low = LittleEndian ? 0 : 1;
    // Copies of its own, as PutUtf16 keeps.
    char16_t high = heldHigh;
    char* out = to;
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
    const size_t size = raw.size() & ~size_t{1};
    size_t at = 0;
#ifdef TESSOLVA_X86_VECTORS
    size_t unitByUnit = 0; // where the vector path is tried again, after what it left
#endif
    while (at < size) {
#ifdef TESSOLVA_X86_VECTORS
        if (high == 0 && at >= unitByUnit) {
            // ASCII and Chinese in any mix a vector at a time where the
            // processor can, a vector's worth of what it leaves below.
            at += NarrowUtf16(bytes + at, size - at, LittleEndian, out);
            if (at == size) {
                break;
            }
            unitByUnit = at + NarrowedUnits * 2;
        }
#endif
        // ASCII units a block at a time: most of any table.
        if (high == 0 && at + 2 * AsciiUnits <= size) {
            const size_t ascii = NarrowAscii<LittleEndian>(bytes + at, out);
            at += 2 * ascii;
            if (ascii == AsciiUnits) {
                continue;
            }
        }
        if (high == 0) {
            // A run of characters of three bytes each, as Chinese comes.
            while (at < size) {
                const auto unit = static_cast<char16_t>(bytes[at + Low] | bytes[at + 1 - Low] << 8);
                if (unit < 0x800 || (unit >= 0xD800 && unit <= 0xDFFF)) {
                    break;
                }
                out[0] = static_cast<char>(0xE0 | unit >> 12);
                out[1] = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
                out[2] = static_cast<char>(0x80 | (unit & 0x3F));
                out += 3;
                at += 2;
            }
            if (at == size) {
                break;
            }
        }
        const auto unit = static_cast<char16_t>(bytes[at + Low] | bytes[at + 1 - Low] << 8);
        at += 2;
        if (high != 0) {
            const char16_t first = std::exchange(high, 0);
            if (IsLowSurrogate(unit)) {
                out = PutUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (unit - 0xDC00));
                continue;
            }
            out = PutUtf8(out, first);
        }
        if (IsHighSurrogate(unit)) {
            high = unit;
        } else {
            out = PutUtf8(out, unit);
        }
    }
    heldHigh = high;
    to = out;
    return size;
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
    if (length < buffer_.size() / 2) {
        return std::streambuf::xsputn(data, size);
    }
    // A long text goes out as it is, not copied into the buffer first: a
    // TOutputSink hands on its blocks so.
    return Flush() && WriteAll(data, length) ? size : 0;
}

int TOutputBuffer::sync() {
    return Flush() ? 0 : -1;
}

bool TOutputBuffer::WriteAll(const char* data, size_t size) {
    const char* at = data;
    const char* const end = data + size;
    while (error_ == 0 && at < end) {
        const size_t size = static_cast<size_t>(end - at);
        const TIoResult result = content_ == TContent::Text ? WriteText(descriptor_, at, size)
                                                            : WriteSome(descriptor_, at, size);
        // A write that moves nothing and names no error would repeat forever.
        error_ = result.Error != 0 ? result.Error : (result.Count == 0 ? EIO : 0);
        at += result.Count;
    }
    return error_ == 0;
}

void TOutputBuffer::Carry(TContent content) {
    Flush(); // what was written before goes out as it was meant
    content_ = content;
}

void Carry(std::ostream& out, TOutputBuffer::TContent content) {
    if (auto* const buffer = dynamic_cast<TOutputBuffer*>(out.rdbuf())) {
        buffer->Carry(content);
    }
}

bool TOutputBuffer::Flush() {
    WriteAll(pbase(), static_cast<size_t>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

TOutputSink::TOutputSink(std::ostream& out)
    : out_(out), state_(out), buffer_(new char[BlockSize]), at_(buffer_.get()),
      end_(buffer_.get() + BlockSize) {}

TOutputSink::~TOutputSink() {
    Flush();
}

void TOutputSink::Flush() {
    if (at_ != buffer_.get()) {
        out_.write(buffer_.get(), at_ - buffer_.get());
        at_ = buffer_.get();
    }
}

void TOutputSink::AppendLong(std::string_view text) {
    Flush();
    if (text.size() < BlockSize) {
        Append(text);
        return;
    }
    // A long text goes to the stream as it is, not through the buffer.
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void TOutputSink::AppendDecimal(int64_t value) {
    constexpr size_t Longest = 20; // "-9223372036854775808"
    char* const room = Room(Longest);
    at_ = std::to_chars(room, room + Longest, value).ptr;
}

bool TOutputSink::AppendUtf16(std::string_view text, bool littleEndian) {
    // A byte of UTF-8 is at most two of UTF-16, and a character begun in a
    // piece is finished in it: a piece takes a little less than half a block.
    constexpr size_t Piece = (BlockSize - Utf16Slack) / 2;
    size_t at = 0;
    while (at < text.size()) {
        const size_t stop = std::min(text.size(), at + Piece);
        char* out = Room(2 * (stop - at) + Utf16Slack);
        const bool ok = littleEndian ? PutUtf16<true>(text, at, stop, out)
                                     : PutUtf16<false>(text, at, stop, out);
        at_ = out;
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool AppendUtf16(std::string& out, std::string_view text, bool littleEndian) {
    // Room as TOutputSink::AppendUtf16 takes it, the text as one piece.
    const size_t before = out.size();
    out.resize(before + 2 * text.size() + Utf16Slack);
    char* const begin = out.data() + before;
    char* end = begin;
    size_t at = 0;
    const bool ok = littleEndian ? PutUtf16<true>(text, at, text.size(), end)
                                 : PutUtf16<false>(text, at, text.size(), end);
    out.resize(before + static_cast<size_t>(end - begin));
    return ok;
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
        block_.reset(new char[ChunkSize]);
    }
    const TIoResult result = Read(block_.get(), ChunkSize);
    error_ = result.Error;
    if (error_ != 0) {
        return false;
    }
    ended_ = result.Count == 0;
    const std::string_view got(block_.get(), result.Count);
    if (decided_ && raw_.empty()) {
        DecodeUtf16(got); // where it was read, with no copy on the way
        return true;
    }
    raw_.append(got);
    if (!decided_) {
        DetectMark();
    }
    if (!decided_) {
        return true;
    }
    if (encoding_ != TTextEncoding::Utf8) {
        DecodeUtf16(raw_);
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

void TInput::DecodeUtf16(std::string_view bytes) {
    // Two bytes give at most three, a surrogate held back from the last
    // block and one left at the end three more each, and the vector path
    // stores a little past what it keeps.
    char* const begin = Room(bytes.size() / 2 * 3 + 6 + 4);
    char* out = begin;
    const size_t used = encoding_ == TTextEncoding::Utf16LittleEndian
                            ? DecodeUnits<true>(bytes, highSurrogate_, out)
                            : DecodeUnits<false>(bytes, highSurrogate_, out);
    const std::optional<char> odd =
        used < bytes.size() ? std::optional<char>(bytes[used]) : std::nullopt;
    raw_.clear();
    if (odd) {
        raw_ += *odd; // it waits for its partner
    }
    if (ended_) {
        if (highSurrogate_ != 0) {
            out = PutUtf8(out, std::exchange(highSurrogate_, 0));
        }
        if (!raw_.empty()) {
            oddByte_ = raw_[0]; // it never got one
            raw_.clear();
        }
    }
    end_ += static_cast<size_t>(out - begin);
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
