/*
 * Converts text between GB18030 and UTF-8 with iconv. Each direction has one converter, opened at
 * its first use and kept until the program ends. ChineseToUtf8 and ChineseConverts share the
 * decoding one, and each conversion begins by resetting its state, so calls on it must not
 * overlap.
 */
#include "cli/Encoding.h"

#include "cli/Messages.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace cli {

namespace {

// One iconv converter per direction, opened once: opening one costs more
// than converting a record.
class TConverter {
public:
    TConverter(const char* to, const char* from) : converter_(iconv_open(to, from)) {
        // iconv_open reports failure as -1, not null. Throwing here means the destructor doesn't
        // run, so iconv_close never gets that value.
        if (converter_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(Format(_("iconv cannot convert from {0} to {1}"), {from, to}));
        }
    }
    ~TConverter() { iconv_close(converter_); }
    // A copy would close the same converter twice.
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    // The whole text converted: any byte it cannot convert fails it.
    std::optional<std::string> Convert(std::string_view text) {
        iconv(converter_, nullptr, nullptr, nullptr, nullptr); // a fresh shift state
        // A first guess, not a limit: 10 bytes of text get 36 of room, doubled to 72 if iconv runs
        // out. Empty text skips the loop and gives an empty string.
        std::string converted(text.size() * 2 + 16, '\0');
        char* in = const_cast<char*>(text.data()); // iconv's signature, not a write
        size_t inLeft = text.size();
        char* out = converted.data();
        size_t outLeft = converted.size();
        while (inLeft > 0) {
            if (iconv(converter_, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) {
                continue;
            }
            // Only a full output buffer can be mended. An invalid sequence, or one cut off at the
            // end of the text, ends the conversion.
            if (errno != E2BIG) {
                return std::nullopt;
            }
            const size_t used = converted.size() - outLeft;
            converted.resize(converted.size() * 2);
            // resize may move the buffer, so out is set anew from the count of bytes already
            // written.
            out = converted.data() + used;
            outLeft = converted.size() - used;
        }
        converted.resize(converted.size() - outLeft);
        return converted;
    }

    // The same, into a buffer used over and over.
    bool Converts(std::string_view text) {
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        while (inLeft > 0) {
            char converted[256];
            char* out = converted;
            size_t outLeft = sizeof converted;
            // The output is thrown away, so a full buffer just means another round: iconv has
            // moved in and inLeft past what it converted.
            if (iconv(converter_, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) &&
                errno != E2BIG) {
                return false;
            }
        }
        return true;
    }

private:
    iconv_t converter_;
};

TConverter& ChineseDecoder() {
    // If opening throws, the static stays uninitialized and the next call tries again.
    static TConverter converter("UTF-8", "GB18030");
    return converter;
}

} // namespace

std::optional<std::string> ChineseToUtf8(std::string_view text) {
    return ChineseDecoder().Convert(text);
}

bool ChineseConverts(std::string_view text) {
    return ChineseDecoder().Converts(text);
}

std::optional<std::string> Utf8ToChinese(std::string_view text) {
    static TConverter converter("GB18030", "UTF-8");
    return converter.Convert(text);
}

std::string_view ChineseEncodingName() {
    return "GB18030";
}

} // namespace cli
