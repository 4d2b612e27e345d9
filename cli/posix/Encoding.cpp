#include "cli/Encoding.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace cli {

namespace {

// One iconv conversion, whole: any byte it cannot convert fails it.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view text) {
    const iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    std::string converted(text.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(text.data()); // iconv's signature, not a write
    size_t inLeft = text.size();
    char* out = converted.data();
    size_t outLeft = converted.size();
    bool failed = false;
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) {
            continue;
        }
        if (errno != E2BIG) {
            failed = true;
            break;
        }
        const size_t used = converted.size() - outLeft;
        converted.resize(converted.size() * 2);
        out = converted.data() + used;
        outLeft = converted.size() - used;
    }
    iconv_close(converter);
    if (failed) {
        return std::nullopt;
    }
    converted.resize(converted.size() - outLeft);
    return converted;
}

} // namespace

std::optional<std::string> Gb18030ToUtf8(std::string_view text) {
    return Convert("UTF-8", "GB18030", text);
}

std::optional<std::string> Utf8ToGb18030(std::string_view text) {
    return Convert("GB18030", "UTF-8", text);
}

} // namespace cli
