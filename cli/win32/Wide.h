#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <windows.h>

namespace cli {

// UTF-8 inside, UTF-16 at the system's edge. Invalid input is replaced
// (U+FFFD), never refused: these carry arguments, paths and console text.
inline std::wstring Widen(std::string_view utf8) {
    const int length = static_cast<int>(utf8.size());
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<size_t>(
        std::max(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), length), 0)));
    return wide;
}

inline std::string Narrow(std::wstring_view wide) {
    const int length = static_cast<int>(wide.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

} // namespace cli
