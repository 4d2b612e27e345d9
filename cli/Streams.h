#pragma once

#include "cli/Encoding.h"
#include "cli/Io.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ios>
#include <iosfwd>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// A stream buffer that writes to a file descriptor and remembers the first
// error it met, so that a full disk or a closed pipe is never taken for
// success. After an error it takes no more output.
class TOutputBuffer : public std::streambuf {
public:
    explicit TOutputBuffer(int descriptor);
    ~TOutputBuffer() override;
    TOutputBuffer(const TOutputBuffer&) = delete;
    TOutputBuffer& operator=(const TOutputBuffer&) = delete;

    int Error() const { return error_; } // an errno value, 0 while all went well

    // What the descriptor carries: text for a person, written as its
    // reader's system reads text (WriteText), or bytes that go out as they
    // are, such as a table in its own encoding. Text until told otherwise.
    enum class TContent { Text, Bytes };
    void Carry(TContent content);

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

private:
    bool Flush();
    bool WriteAll(const char* data, size_t size);

    int descriptor_;
    int error_ = 0;
    TContent content_ = TContent::Text;
    std::vector<char> buffer_;
};

// Tells the stream's buffer what it carries from now on, where it is a
// TOutputBuffer; any other stream keeps its bytes as they are written.
void Carry(std::ostream& out, TOutputBuffer::TContent content);

// The program's own buffer in front of an output stream: a record's pieces
// are copied in here and the stream is written a block at a time, so that
// no piece costs a stream call of its own. Whatever else writes to the same
// stream takes it through Stream(), which hands on what is buffered first.
class TOutputSink {
public:
    static constexpr size_t BlockSize = 64 * 1024;

    explicit TOutputSink(std::ostream& out);
    ~TOutputSink(); // flushes; an error shows on the stream
    TOutputSink(const TOutputSink&) = delete;
    TOutputSink& operator=(const TOutputSink&) = delete;

    void Append(std::string_view text) {
        if (text.size() <= static_cast<size_t>(end_ - at_)) {
            at_ = std::copy(text.begin(), text.end(), at_); // an empty text may have no data
        } else {
            AppendLong(text);
        }
    }
    void Append(char c) {
        if (at_ == end_) {
            Flush();
        }
        *at_++ = c;
    }
    void AppendDecimal(int64_t value);
    // UTF-8 as UTF-16 in the given byte order. A surrogate code point
    // written as three bytes, as TInput writes a lone surrogate, becomes
    // that unit again, so UTF-16 read and written back is unchanged; false,
    // with the text written up to there, on anything else that is not UTF-8.
    bool AppendUtf16(std::string_view text, bool littleEndian);
    // The same for ASCII, a unit a byte, without looking for characters.
    void AppendAsciiAsUtf16(std::string_view ascii, bool littleEndian) {
        if (2 * ascii.size() > static_cast<size_t>(end_ - at_)) {
            AppendUtf16(ascii, littleEndian); // with a flush, in pieces
            return;
        }
        const size_t low = littleEndian ? 0 : 1; // where a unit's low byte goes
        for (const char c : ascii) {
            at_[low] = c;
            at_[1 - low] = '\0';
            at_ += 2;
        }
    }

    // For a writer that puts a record's pieces straight into the buffer:
    // room for at least size bytes (size at most BlockSize), valid until
    // the next call; Advance takes what was written there, up to end.
    char* Room(size_t size) {
        if (static_cast<size_t>(end_ - at_) < size) {
            Flush();
        }
        return at_;
    }
    void Advance(char* end) { at_ = end; }

    // Hands what is buffered to the stream.
    void Flush();
    // Whether the stream still takes output, as far as it has been written.
    bool Good() const { return !state_.fail(); }
    std::ostream& Stream() {
        Flush();
        return out_;
    }

private:
    void AppendLong(std::string_view text);

    std::ostream& out_;
    // The same stream's state, asked after every record: reached through the
    // stream, it is found by way of its virtual base each time.
    const std::ios& state_;
    std::unique_ptr<char[]> buffer_;
    char* at_;
    char* end_;
};

// The same conversion as TOutputSink::AppendUtf16, appended to out.
bool AppendUtf16(std::string& out, std::string_view text, bool littleEndian);

// Reads up to size bytes into data, as ReadSome does: the bytes it read, 0 at
// the end of the input, or an errno value.
using TReadFunction = std::function<TIoResult(char* data, size_t size)>;

// The text of a file descriptor, or of any read function, as the program
// reads it, whatever an editor saved it as: a UTF-8 byte-order mark is taken
// off, and UTF-16 (after its mark, or in the order the caller names) is
// turned into UTF-8, a lone surrogate as its three bytes. Other bytes are
// passed on as they are, invalid ones included. The text is read in blocks
// onto the end of what is not yet consumed; memory follows the longest
// stretch the caller keeps, about once its size.
class TInput {
public:
    // Each read asks for BlockSize bytes; a read may give fewer.
    static constexpr size_t BlockSize = 64 * 1024;

    explicit TInput(int descriptor); // reads it with ReadSome
    explicit TInput(TReadFunction read);
    ~TInput();
    TInput(const TInput&) = delete;
    TInput& operator=(const TInput&) = delete;

    // Reads UTF-16 in this byte order even without a mark; before the first Fill.
    void AssumeUtf16(bool littleEndian);

    // The text read and not yet consumed; valid until the next Fill.
    std::string_view Text() const { return {text_ + start_, end_ - start_}; }
    // Reads more onto the end of Text(); false at the end of the input or on an error.
    bool Fill();
    // Reads until Text() holds at least size bytes, or the input ended.
    void FillTo(size_t size);
    void Consume(size_t size) { start_ += size; }

    bool Ended() const { return ended_ && raw_.empty(); }
    int Error() const { return error_; } // an errno value, 0 while all went well
    // Utf8 stands for every byte-oriented text until a caller decides.
    TTextEncoding Encoding() const { return encoding_; }
    bool HadMark() const { return mark_; }
    // Known once the input ended: UTF-16 with an odd number of bytes left
    // its last byte, which is held back here instead of being widened.
    std::optional<char> OddByte() const { return oddByte_; }

private:
    bool ReadBlock();
    TIoResult Read(char* data, size_t size);
    void DetectMark();
    void DecodeUtf16(std::string_view bytes); // the bytes read and not yet decoded
    char* Room(size_t size);                  // at least size bytes free after the text

    TReadFunction read_;
    int error_ = 0;
    bool ended_ = false;
    bool decided_ = false; // the mark was looked for
    TTextEncoding encoding_ = TTextEncoding::Utf8;
    bool mark_ = false;
    std::optional<char> oddByte_;
    std::string raw_;               // bytes read and not yet decoded (UTF-16 or a mark's start)
    std::unique_ptr<char[]> block_; // what the last read of raw bytes gave
    char16_t highSurrogate_ = 0;    // the first half of a pair whose second is still to come
    // Decoded text in one block grown with realloc: for a large block the C
    // library moves its pages rather than copying them, so a long line never
    // needs two copies of itself, as a std::string would while it grows.
    char* text_ = nullptr;
    size_t capacity_ = 0;
    size_t start_ = 0; // the text not yet consumed: [start_, end_)
    size_t end_ = 0;
};

// Where a line or record ends: "\n", "\r\n", or a "\r" alone, as old Mac
// editors write. The length of the line end starting at text[at], or 0;
// a "\r" that ends the text ends a line only once the input has ended.
enum class TLineEnd { None, Ends, NeedMore };
TLineEnd LineEndAt(std::string_view text, size_t at, bool ended, size_t& length);

// Lines of a TInput, with their line ends.
class TLineReader {
public:
    explicit TLineReader(TInput& input) : input_(input) {}

    struct TLine {
        std::string_view Text;      // without its line end
        std::string_view End;       // "\n", "\r\n", "\r" or nothing at the end of the input
        bool HalfCharacter = false; // UTF-16 whose last byte has no partner ends this line
    };
    // The next line, valid until the next call; false at the end of the input
    // or when reading failed.
    bool ReadLine(TLine& line);
    TInput& Input() { return input_; }

private:
    TInput& input_;
    size_t pending_ = 0; // the last line handed out, consumed at the next call
    bool oddByteHandedOut_ = false;
};

} // namespace cli
