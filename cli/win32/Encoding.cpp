#include "cli/Encoding.h"

#include <windows.h>

namespace cli {

namespace {

constexpr UINT Gb18030 = 54936;
constexpr UINT Gbk = 936;

// GB18030 where the system has it; Wine has not, and GBK, code page 936,
// reads every table Chinese Windows writes but for the characters GB18030
// added to it.
UINT ChineseCodePage() {
    static const UINT page = IsValidCodePage(Gb18030) ? Gb18030 : Gbk;
    return page;
}

// Each step fails on a character it cannot convert instead of putting a
// replacement in its place.
std::optional<std::wstring> ToWide(UINT codePage, std::string_view text) {
    if (text.empty()) {
        return std::wstring();
    }
    const int length = static_cast<int>(text.size());
    const int size =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (size <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), size);
    return wide;
}

std::optional<std::string> FromWide(UINT codePage, const std::wstring& wide) {
    if (wide.empty()) {
        return std::string();
    }
    // Code page 936 knows no WC_ERR_INVALID_CHARS; it tells of a replacement instead.
    const bool strict = codePage == CP_UTF8 || codePage == Gb18030;
    const DWORD flags = strict ? WC_ERR_INVALID_CHARS : 0;
    BOOL replaced = FALSE;
    BOOL* const replacedOut = strict ? nullptr : &replaced;
    const int length = static_cast<int>(wide.size());
    const int size =
        WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, replacedOut);
    if (size <= 0 || replaced) {
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), length, text.data(), size, nullptr,
                        replacedOut);
    return text;
}

std::optional<std::string> Convert(UINT to, UINT from, std::string_view text) {
    const std::optional<std::wstring> wide = ToWide(from, text);
    return wide ? FromWide(to, *wide) : std::nullopt;
}

} // namespace

std::optional<std::string> ChineseToUtf8(std::string_view text) {
    return Convert(CP_UTF8, ChineseCodePage(), text);
}

bool ChineseConverts(std::string_view text) {
    return text.empty() || MultiByteToWideChar(ChineseCodePage(), MB_ERR_INVALID_CHARS, text.data(),
                                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

std::optional<std::string> Utf8ToChinese(std::string_view text) {
    return Convert(ChineseCodePage(), CP_UTF8, text);
}

std::string_view ChineseEncodingName() {
    return ChineseCodePage() == Gb18030 ? "GB18030" : "GBK (code page 936)";
}

} // namespace cli
