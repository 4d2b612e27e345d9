#include "cli/Io.h"

#include "cli/Messages.h"
#include "cli/win32/Wide.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <map>
#include <string>
#include <string_view>
#include <windows.h>

namespace cli {

namespace {

// The console behind a descriptor, or null when it is a file or a pipe.
HANDLE ConsoleOf(int descriptor) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// How many bytes of a UTF-8 text end with a whole character: a sequence cut
// by the end of a buffer waits for the rest.
size_t WholeCharacters(std::string_view utf8) {
    for (size_t back = 1; back <= std::min<size_t>(3, utf8.size()); ++back) {
        const auto byte = static_cast<unsigned char>(utf8[utf8.size() - back]);
        if ((byte & 0xC0) != 0x80) {
            const size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return needed > back ? utf8.size() - back : utf8.size();
        }
    }
    return utf8.size();
}

// Output is UTF-8 but for a table that annotate writes again in its own
// encoding (GBK, say): text that is not UTF-8 is shown as the console's code
// page reads it, as its bytes would have been shown.
std::wstring ForConsole(std::string_view text) {
    const int length = static_cast<int>(text.size());
    if (text.empty() ||
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0) > 0) {
        return Widen(text);
    }
    const UINT page = GetConsoleOutputCP();
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<size_t>(
        std::max(MultiByteToWideChar(page, 0, text.data(), length, wide.data(), length), 0)));
    return wide;
}

bool IsHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// A console shows and takes UTF-16 whatever its code page is, so the program
// talks to it in UTF-16 and keeps UTF-8 inside: a Chinese console (code page
// 936) shows the text right, and typed text arrives as UTF-8. What each
// console stream holds between calls lives here, and a file's or a pipe's
// text waits here for the rest of a character a write cut.
struct TConsoleStream {
    std::string UnwrittenTail; // the start of a character a write cut
    std::string UnreadText;    // read and turned into UTF-8, not yet handed out
    wchar_t HeldSurrogate = 0; // the first half of a pair whose second is still to come
    bool AtLineStart = true;
    bool Ended = false;
};

TConsoleStream& StreamOf(int descriptor) {
    static std::map<int, TConsoleStream> streams;
    return streams[descriptor];
}

// WriteConsoleW takes a limited amount at once; pieces never split a pair.
bool WriteToConsole(HANDLE console, std::wstring_view text) {
    constexpr size_t MostAtOnce = 8192;
    while (!text.empty()) {
        size_t piece = std::min(text.size(), MostAtOnce);
        if (piece < text.size() && IsHighSurrogate(text[piece - 1])) {
            --piece;
        }
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(piece), &written, nullptr) ||
            written == 0) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

TIoResult WriteConsoleStream(HANDLE console, TConsoleStream& stream, const char* data,
                             size_t size) {
    std::string text = std::move(stream.UnwrittenTail);
    text.append(data, size);
    const size_t whole = WholeCharacters(text);
    stream.UnwrittenTail = text.substr(whole);
    text.resize(whole);
    if (!WriteToConsole(console, ForConsole(text))) {
        return {0, EIO};
    }
    return {size, 0};
}

// The code page Windows' own tools write text in to a file or a pipe, where
// "more" and "findstr" read it.
UINT TextCodePage() {
    const UINT console = GetConsoleOutputCP(); // 0 for a process without a console
    return console != 0 ? console : GetACP();
}

int ToCodePage(UINT page, DWORD flags, std::wstring_view text, char* out, int size) {
    return WideCharToMultiByte(page, flags, text.data(), static_cast<int>(text.size()), out, size,
                               nullptr, nullptr);
}

// A character the code page lacks becomes its default character, as it does
// in Windows' own tools, never a look-alike: "?" shows that something is
// missing. Some code pages (GB18030, UTF-7) take no flags.
std::string InCodePage(std::string_view utf8, UINT page) {
    const std::wstring wide = Widen(utf8);
    if (wide.empty()) {
        return {};
    }
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    int size = ToCodePage(page, flags, wide, nullptr, 0);
    if (size == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        flags = 0;
        size = ToCodePage(page, flags, wide, nullptr, 0);
    }
    std::string text(static_cast<size_t>(std::max(size, 0)), '\0');
    ToCodePage(page, flags, wide, text.data(), size);
    return text;
}

TIoResult WriteTextInCodePage(int descriptor, UINT page, const char* data, size_t size) {
    TConsoleStream& stream = StreamOf(descriptor);
    std::string text = std::move(stream.UnwrittenTail);
    text.append(data, size);
    const size_t whole = WholeCharacters(text);
    stream.UnwrittenTail = text.substr(whole);
    text.resize(whole);
    const std::string converted = InCodePage(text, page);
    for (size_t at = 0; at < converted.size();) {
        const TIoResult result =
            WriteSome(descriptor, converted.data() + at, converted.size() - at);
        if (result.Error != 0 || result.Count == 0) {
            return {0, result.Error != 0 ? result.Error : EIO};
        }
        at += result.Count;
    }
    return {size, 0};
}

// A line of only Ctrl+Z ends the input, as in every Windows console tool.
bool IsEndOfInputLine(std::wstring_view line) {
    return line == L"\x1A\r\n" || line == L"\x1A\n" || line == L"\x1A";
}

// Reads what the user typed, up to a line at a time, as UTF-8.
int FillFromConsole(HANDLE console, TConsoleStream& stream) {
    wchar_t units[4096];
    units[0] = stream.HeldSurrogate;
    const size_t held = stream.HeldSurrogate != 0 ? 1 : 0;
    DWORD read = 0;
    if (!ReadConsoleW(console, units + held, static_cast<DWORD>(std::size(units) - held), &read,
                      nullptr)) {
        return EIO;
    }
    std::wstring_view typed(units, held + read);
    if (read == 0 || (stream.AtLineStart && IsEndOfInputLine(typed))) {
        stream.Ended = true;
        typed = {};
    }
    stream.HeldSurrogate = 0;
    if (!typed.empty() && IsHighSurrogate(typed.back())) {
        stream.HeldSurrogate = typed.back();
        typed.remove_suffix(1);
    }
    if (!typed.empty()) {
        stream.AtLineStart = typed.back() == L'\n';
    }
    stream.UnreadText += Narrow(typed);
    return 0;
}

TIoResult ReadConsoleStream(HANDLE console, TConsoleStream& stream, char* data, size_t size) {
    while (stream.UnreadText.empty() && !stream.Ended) {
        if (const int error = FillFromConsole(console, stream)) {
            return {0, error};
        }
    }
    const size_t count = std::min(size, stream.UnreadText.size());
    std::memcpy(data, stream.UnreadText.data(), count);
    stream.UnreadText.erase(0, count);
    return {count, 0};
}

// The C runtime's words for the errors a file or a pipe gives the tool, in
// the user's language: its own strerror speaks English only.
struct TErrorText {
    int Error;
    const char* Text; // marked N_
};
constexpr TErrorText ErrorTexts[] = {
    {ENOENT, N_("No such file or directory")},
    {EACCES, N_("Permission denied")},
    {EEXIST, N_("File exists")},
    {EISDIR, N_("Is a directory")},
    {ENOSPC, N_("No space left on device")},
    {EPIPE, N_("Broken pipe")},
    {EIO, N_("Input/output error")},
    {EINVAL, N_("Invalid argument")},
    {EBADF, N_("Bad file descriptor")},
    {EMFILE, N_("Too many open files")},
};

} // namespace

int OpenForReading(const std::string& path, int& error) {
    const int descriptor = _wopen(Widen(path).c_str(), _O_RDONLY | _O_BINARY);
    error = descriptor < 0 ? errno : 0;
    return descriptor;
}

void Close(int descriptor) {
    _close(descriptor);
}

bool IsInteractive(int descriptor) {
    return ConsoleOf(descriptor) != nullptr;
}

// Files and pipes take and give UTF-8 bytes through the C runtime's
// descriptor calls, which map the system's errors (a full disk, a closed
// pipe) to errno values as on every other system.
TIoResult ReadSome(int descriptor, char* data, size_t size) {
    if (const HANDLE console = ConsoleOf(descriptor)) {
        return ReadConsoleStream(console, StreamOf(descriptor), data, size);
    }
    const auto chunk = static_cast<unsigned>(std::min<size_t>(size, INT_MAX));
    const int count = _read(descriptor, data, chunk);
    if (count < 0) {
        return {0, errno};
    }
    return {static_cast<size_t>(count), 0};
}

TIoResult WriteSome(int descriptor, const char* data, size_t size) {
    if (const HANDLE console = ConsoleOf(descriptor)) {
        return WriteConsoleStream(console, StreamOf(descriptor), data, size);
    }
    const auto chunk = static_cast<unsigned>(std::min<size_t>(size, INT_MAX));
    const int count = _write(descriptor, data, chunk);
    if (count < 0) {
        // The runtime maps a pipe whose reader has gone to EINVAL; it is EPIPE.
        const DWORD system = GetLastError();
        const bool brokenPipe = system == ERROR_BROKEN_PIPE || system == ERROR_NO_DATA ||
                                system == ERROR_PIPE_NOT_CONNECTED;
        return {0, brokenPipe ? EPIPE : errno};
    }
    return {static_cast<size_t>(count), 0};
}

TIoResult WriteText(int descriptor, const char* data, size_t size) {
    const UINT page = TextCodePage();
    if (ConsoleOf(descriptor) || page == CP_UTF8) {
        return WriteSome(descriptor, data, size);
    }
    return WriteTextInCodePage(descriptor, page, data, size);
}

bool IsBrokenPipe(int error) {
    return error == EPIPE;
}

std::string ErrorText(int error) {
    for (const auto& [number, text] : ErrorTexts) {
        if (number == error) {
            return _(text);
        }
    }
    return std::strerror(error);
}

} // namespace cli
