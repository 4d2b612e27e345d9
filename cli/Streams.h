#pragma once

#include <cstddef>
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

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

private:
    bool Flush();

    int descriptor_;
    int error_ = 0;
    std::vector<char> buffer_;
};

// Reads text a line at a time from a file descriptor, as UTF-8 whatever an
// editor saved it as: a UTF-8 byte-order mark is skipped, and input that
// starts with a UTF-16 byte-order mark (either byte order) is turned into
// UTF-8. Bytes are passed on as they are, invalid ones included; only "\n"
// ends a line. Memory follows the longest line read, about once its size.
class TLineReader {
public:
    explicit TLineReader(int descriptor);
    ~TLineReader();
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;

    // What the input turned out to be. Utf8 stands for every byte-oriented
    // text, passed on as it is; Unknown only before the first read.
    enum class TEncoding { Unknown, Utf8, Utf16LittleEndian, Utf16BigEndian };

    // The next line without its "\n" (and a "\r" before it), valid until the
    // next call; false at the end of the input or when reading failed.
    bool ReadLine(std::string_view& line);
    // The same with its line end, "\n" or "\r\n" as it stood, if it had one.
    bool ReadLineWithEnd(std::string_view& line);
    int Error() const { return error_; } // an errno value, 0 while all went well
    TEncoding Encoding() const { return encoding_; }
    bool HadUtf8Mark() const { return utf8Mark_; } // a UTF-8 byte-order mark was skipped

private:
    // Appends the next piece of decoded text to the text; false at the end
    // or on an error.
    bool Fill();
    void DetectEncoding();
    void DecodeUtf16(std::string_view bytes);
    void Append(std::string_view decoded);
    char* Room(size_t size); // at least size bytes free after the text

    int descriptor_;
    int error_ = 0;
    bool ended_ = false;
    TEncoding encoding_ = TEncoding::Unknown;
    bool utf8Mark_ = false;
    std::string raw_;            // bytes read and not yet decoded (UTF-16 or a mark's start)
    char16_t highSurrogate_ = 0; // the first half of a pair whose second is still to come
    // Decoded text in one block grown with realloc: for a large block the C
    // library moves its pages rather than copying them, so a long line never
    // needs two copies of itself, as a std::string would while it grows.
    char* text_ = nullptr;
    size_t capacity_ = 0;
    size_t start_ = 0; // the text not yet handed out: [start_, end_)
    size_t end_ = 0;
};

} // namespace cli
