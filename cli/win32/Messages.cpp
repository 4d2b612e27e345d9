#include "cli/Messages.h"

#include "cli/Catalogue.h"
#include "cli/win32/Wide.h"

#include <initializer_list>
#include <optional>
#include <string_view>
#include <windows.h>

namespace cli {

namespace {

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

void UseUserLanguage() {
    if (SimplifiedChineseWanted()) {
        UseCatalogue(BuiltInCatalogue(L"ZH_CN"));
    }
}

} // namespace cli
