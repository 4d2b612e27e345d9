#include "cli/Messages.h"

#include "cli/win32/Wide.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <windows.h>

namespace cli {

namespace {

// A catalogue as msgfmt writes it (the GNU .mo format): a header, then two
// tables of (length, offset) pairs, the messages' own sorted by their bytes,
// so that a message is found by a binary search, and their translations in
// the same order. Debian has no gettext for mingw-w64; needlevel.exe carries
// msgfmt's catalogue in its resources and reads it here.
class TCatalogue {
public:
    static std::optional<TCatalogue> Of(std::string_view data) {
        TCatalogue catalogue(data);
        if (catalogue.Word(0) != 0x950412DEu || catalogue.Word(4) != 0) {
            return std::nullopt;
        }
        return catalogue;
    }

    // The translation of a message (for a plural, its first form: Chinese
    // has one), or nothing.
    const char* Find(const char* message) const {
        size_t low = 0;
        size_t high = Word(8);
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            const char* original = Text(Word(12), middle);
            if (!original) {
                return nullptr;
            }
            const int order = std::strcmp(message, original);
            if (order == 0) {
                const char* translation = Text(Word(16), middle);
                return translation && *translation ? translation : nullptr;
            }
            if (order < 0) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return nullptr;
    }

private:
    explicit TCatalogue(std::string_view data) : data_(data) {}

    uint32_t Word(size_t at) const {
        uint32_t word = 0;
        if (at + sizeof word <= data_.size()) {
            std::memcpy(&word, data_.data() + at, sizeof word);
        }
        return word;
    }

    // The string of a table's entry, which msgfmt ends with a NUL.
    const char* Text(size_t table, size_t index) const {
        const size_t length = Word(table + 8 * index);
        const size_t offset = Word(table + 8 * index + 4);
        if (offset >= data_.size() || length >= data_.size() - offset ||
            data_[offset + length] != '\0') {
            return nullptr;
        }
        return data_.data() + offset;
    }

    std::string_view data_;
};

// The catalogue chosen once, at the start, as gettext's binding is.
std::optional<TCatalogue> chosen;

std::wstring Variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// As gettext chooses: the first of LANGUAGE (its first language), LC_ALL,
// LC_MESSAGES and LANG that is set, as Wine and the POSIX shells of Windows
// pass them; else the user's language of the Windows interface.
bool SimplifiedChineseWanted() {
    for (const wchar_t* name : {L"LANGUAGE", L"LC_ALL", L"LC_MESSAGES", L"LANG"}) {
        std::wstring value = Variable(name);
        value = value.substr(0, value.find(L':'));
        if (!value.empty()) {
            const auto is = [&](std::wstring_view language) {
                return value.starts_with(language) &&
                       (value.size() == language.size() ||
                        std::wstring_view(L"._@").find(value[language.size()]) !=
                            std::wstring_view::npos);
            };
            return is(L"zh") || is(L"zh_CN") || is(L"zh_SG");
        }
    }
    const LANGID language = GetUserDefaultUILanguage();
    return language == MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED) ||
           language == MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SINGAPORE);
}

std::optional<TCatalogue> BuiltInCatalogue(const wchar_t* name) {
    HRSRC resource = FindResourceW(nullptr, name, MAKEINTRESOURCEW(10)); // RT_RCDATA
    HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) {
        return std::nullopt;
    }
    return TCatalogue::Of({static_cast<const char*>(data), SizeofResource(nullptr, resource)});
}

} // namespace

const char* _(const char* message) {
    const char* translation = chosen ? chosen->Find(message) : nullptr;
    return translation ? translation : message;
}

const char* NGettext(const char* singular, const char* plural, unsigned long count) {
    const char* translation = chosen ? chosen->Find(singular) : nullptr;
    return translation ? translation : count == 1 ? singular : plural;
}

void UseUserLanguage() {
    if (SimplifiedChineseWanted()) {
        chosen = BuiltInCatalogue(L"ZH_CN");
    }
}

} // namespace cli
