/*
 * Converts text between UTF-8 and UTF-16 in two calls, one to measure and one to fill a string of
 * exactly that size.
 */
#include "widgets/win32/Peers.h"

namespace widgets {

std::wstring ToWide(std::string_view text) {
    // The conversion call fails on a zero length, so empty text returns early.
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    // With an explicit length no terminator is counted: "é", two bytes, gives a size of 1.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
    return wide;
}

std::string FromWide(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string WindowText(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    // For "OK" the buffer holds 3 and the call returns 2, so the resize drops the terminator.
    text.resize(
        static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return FromWide(text);
}

} // namespace widgets
