// needlevel.exe in a console of its own, as a person uses it at a Chinese
// Windows console: the program writes to the console's screen and reads
// what is typed, and the screen is read back as the person would read it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <windows.h>

namespace {

std::wstring NeedLevelProgram() {
    const wchar_t* const program = _wgetenv(L"NEEDLEVEL_EXE");
    return program ? program : L"";
}

std::wstring TablesFolder() {
    const wchar_t* const tables = _wgetenv(L"NEEDLEVEL_TABLES");
    return tables ? tables : L"";
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// How a program that writes the code page's own bytes writes the text.
std::string InCodePage(std::wstring_view text, UINT codePage) {
    const int length = static_cast<int>(text.size());
    std::string bytes(text.size() * 4, '\0');
    bytes.resize(
        static_cast<size_t>(WideCharToMultiByte(codePage, 0, text.data(), length, bytes.data(),
                                                static_cast<int>(bytes.size()), nullptr, nullptr)));
    return bytes;
}

HANDLE OpenInheritable(const wchar_t* name, DWORD creation = OPEN_EXISTING) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inheritable, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A new console with the given code page for input and output, as "chcp"
// sets it; the test process leaves the one it had.
class TConsole {
public:
    explicit TConsole(UINT codePage) {
        FreeConsole();
        EXPECT_TRUE(AllocConsole());
        EXPECT_TRUE(SetConsoleOutputCP(codePage));
        EXPECT_TRUE(SetConsoleCP(codePage));
        input_ = OpenInheritable(L"CONIN$");
        screen_ = OpenInheritable(L"CONOUT$");
    }
    ~TConsole() {
        CloseHandle(input_);
        CloseHandle(screen_);
        FreeConsole();
    }
    TConsole(const TConsole&) = delete;
    TConsole& operator=(const TConsole&) = delete;

    // Key presses, one character each, queued as the keyboard queues them.
    // "\r" is Enter and "\x1A" is Ctrl+Z.
    void Type(std::wstring_view keys) {
        for (const wchar_t key : keys) {
            INPUT_RECORD records[2] = {};
            for (int up = 0; up < 2; ++up) {
                KEY_EVENT_RECORD& event = records[up].Event.KeyEvent;
                records[up].EventType = KEY_EVENT;
                event.bKeyDown = up == 0;
                event.wRepeatCount = 1;
                event.uChar.UnicodeChar = key;
                event.wVirtualKeyCode = key == L'\r' ? VK_RETURN : key == L'\x1A' ? 'Z' : 0;
                event.dwControlKeyState = key == L'\x1A' ? LEFT_CTRL_PRESSED : 0;
            }
            DWORD written = 0;
            ASSERT_TRUE(WriteConsoleInputW(input_, records, 2, &written));
        }
    }

    // Runs needlevel with its streams on this console, or its output into a
    // file or a pipe; the exit code, or -1 if it did not end within 20 s.
    long Run(const std::wstring& arguments, HANDLE output = nullptr) {
        return RunCommandLine(L"\"" + NeedLevelProgram() + L"\" " + arguments, output);
    }

    // Runs what cmd.exe runs for the line, as a person types it at the prompt.
    long RunInCmd(const std::wstring& line, HANDLE output = nullptr) {
        return RunCommandLine(L"cmd.exe /c \"" + line + L"\"", output);
    }

    long RunCommandLine(std::wstring commandLine, HANDLE output) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input_;
        startup.hStdOutput = output ? output : screen_;
        startup.hStdError = screen_;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            nullptr, &startup, &process)) {
            ADD_FAILURE() << "cannot start needlevel, error " << GetLastError();
            return -1;
        }
        const bool ended = WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0;
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        if (!ended) {
            TerminateProcess(process.hProcess, 1);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return ended ? static_cast<long>(code) : -1;
    }

    // Every row of the screen, blanks at the ends of rows left out.
    std::wstring Screen() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(screen_, &info);
        std::wstring screen;
        std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
        for (SHORT y = 0; y < info.dwSize.Y; ++y) {
            DWORD read = 0;
            ReadConsoleOutputCharacterW(screen_, row.data(), info.dwSize.X, COORD{0, y}, &read);
            const std::wstring_view cells(row.data(), read);
            const size_t end = cells.find_last_not_of(L' ');
            if (end != std::wstring_view::npos) {
                screen.append(cells.substr(0, end + 1)).append(L"\n");
            }
        }
        return screen;
    }

private:
    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE screen_ = INVALID_HANDLE_VALUE;
};

// A file the program writes its output into.
class TOutputFile {
public:
    TOutputFile() : path_(L"console-test-output.txt") {
        handle_ = OpenInheritable(path_.c_str(), CREATE_ALWAYS);
    }
    ~TOutputFile() {
        CloseHandle(handle_);
        DeleteFileW(path_.c_str());
    }
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    HANDLE Handle() const { return handle_; }
    std::string Bytes() const { return FileBytes(path_); }

private:
    std::wstring path_;
    HANDLE handle_;
};

// A pipe the program writes its output into, as "|" gives it to the next
// program; large enough to hold all of it until the program ends.
class TOutputPipe {
public:
    TOutputPipe() {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        EXPECT_TRUE(CreatePipe(&reader_, &writer_, &inheritable, 1 << 20));
        SetHandleInformation(reader_, HANDLE_FLAG_INHERIT, 0);
    }
    ~TOutputPipe() {
        CloseHandle(reader_);
        CloseHandle(writer_);
    }
    TOutputPipe(const TOutputPipe&) = delete;
    TOutputPipe& operator=(const TOutputPipe&) = delete;

    HANDLE Handle() const { return writer_; }
    // What the program wrote; after it ended.
    std::string Bytes() {
        CloseHandle(std::exchange(writer_, INVALID_HANDLE_VALUE));
        std::string bytes;
        char block[4096];
        DWORD read = 0;
        while (ReadFile(reader_, block, sizeof block, &read, nullptr) && read > 0) {
            bytes.append(block, read);
        }
        return bytes;
    }

private:
    HANDLE reader_ = INVALID_HANDLE_VALUE;
    HANDLE writer_ = INVALID_HANDLE_VALUE;
};

constexpr std::wstring_view Explained =
    L"需要职业与等级\t职业(0=战 1=法 2=道)=1\t佩戴需要等级=40\n";
constexpr std::wstring_view WarriorKind =
    L"11\t45\t需要转生等级与战士职业\t佩戴需要转生等级\t佩戴需要战士职业\t0";

// 936 is the default of Chinese Windows (GBK), 65001 is UTF-8.
class NeedLevelConsole : public testing::TestWithParam<UINT> {};

TEST_P(NeedLevelConsole, ShowsChineseAndTheAsciiBesideIt) {
    TConsole console(GetParam());
    ASSERT_EQ(console.Run(L"explain 10 2621441"), 0);
    const std::wstring screen = console.Screen();
    EXPECT_NE(screen.find(L"需要职业与等级"), std::wstring::npos) << screen;
    EXPECT_NE(screen.find(L"职业(0=战 1=法 2=道)=1"), std::wstring::npos) << screen;
    EXPECT_NE(screen.find(L"佩戴需要等级=40"), std::wstring::npos) << screen;
}

TEST_P(NeedLevelConsole, NamesAChineseArgumentInItsError) {
    TConsole console(GetParam());
    EXPECT_EQ(console.Run(L"split 等级"), 1);
    const std::wstring screen = console.Screen();
    EXPECT_NE(screen.find(L"needlevel: '等级' is not a valid integer value"), std::wstring::npos)
        << screen;
}

TEST_P(NeedLevelConsole, ReadsTypedChineseUntilALineOfCtrlZ) {
    TConsole console(GetParam());
    TOutputFile output;
    console.Type(L"1 40\r等级 2\r\x1A\r");
    EXPECT_EQ(console.Run(L"pack", output.Handle()), 1);
    EXPECT_EQ(output.Bytes(), "2621441\n\n");
    const std::wstring screen = console.Screen();
    EXPECT_NE(screen.find(L"line 2: '等级' is not a valid integer value"), std::wstring::npos)
        << screen;
}

// Text for a person goes to a file or a pipe in the console's code page, as
// "more" and "findstr" read it: GBK in a Chinese console.
TEST_P(NeedLevelConsole, WritesTextToAFileInTheConsolesCodePage) {
    TConsole console(GetParam());
    TOutputFile output;
    ASSERT_EQ(console.Run(L"explain 10 2621441", output.Handle()), 0);
    EXPECT_EQ(output.Bytes(), InCodePage(Explained, GetParam()));
    EXPECT_EQ(console.Screen(), L"");
}

// What "needlevel kinds | findstr 战士" finds its row in. Wine's findstr
// finds nothing in any text, so the pipe's bytes are what is compared.
TEST_P(NeedLevelConsole, PipesTextInTheConsolesCodePage) {
    TConsole console(GetParam());
    TOutputPipe output;
    ASSERT_EQ(console.Run(L"kinds", output.Handle()), 0);
    EXPECT_NE(output.Bytes().find(InCodePage(WarriorKind, GetParam()) + "\n"), std::string::npos);
}

// Its errors too, sent into the file by "2>&1".
TEST_P(NeedLevelConsole, WritesAnErrorToAFileInTheConsolesCodePage) {
    TConsole console(GetParam());
    TOutputFile errors;
    EXPECT_EQ(console.RunInCmd(L"\"" + NeedLevelProgram() + L"\" split 等级 2>&1", errors.Handle()),
              1);
    EXPECT_EQ(errors.Bytes(),
              InCodePage(L"needlevel: '等级' is not a valid integer value\n", GetParam()));
}

// Scripts that read UTF-8 ask for it.
TEST(NeedLevelConsole, PipesUtf8WhenAskedWhateverTheCodePage) {
    TConsole console(936);
    TOutputPipe output;
    ASSERT_EQ(console.Run(L"kinds --output-encoding utf-8", output.Handle()), 0);
    EXPECT_NE(output.Bytes().find(InCodePage(WarriorKind, CP_UTF8) + "\n"), std::string::npos);
}

// A character the code page lacks is its default character, never nothing.
TEST(NeedLevelConsole, WritesWhatTheCodePageLacksAsItsDefaultCharacter) {
    TConsole console(437);
    TOutputFile output;
    ASSERT_EQ(console.Run(L"explain 10 2621441", output.Handle()), 0);
    EXPECT_EQ(output.Bytes(), "???????\t?\?(0=? 1=? 2=?)=1\t?????\?=40\n");
}

// A table is written in its own encoding, whatever the console's code page:
// GBK as it was read, UTF-8 with its mark as it was read.
TEST(NeedLevelConsole, PipesATableByteForByte) {
    const std::filesystem::path tables = TablesFolder();
    for (const UINT codePage : {936u, 437u}) {
        for (const wchar_t* const table : {L"items-gbk.tsv", L"items-bom.csv"}) {
            TConsole console(codePage);
            TOutputPipe output;
            ASSERT_EQ(
                console.Run(L"annotate \"" + (tables / table).wstring() + L"\"", output.Handle()),
                0);
            EXPECT_EQ(output.Bytes(), FileBytes(tables / "expected" / table))
                << codePage << " " << std::filesystem::path(table).string();
        }
    }
}

// annotate writes a GBK table again in GBK; a Chinese console reads it so.
TEST(NeedLevelConsole, ShowsAGbkTableAnnotatedInGbk) {
    TConsole console(936);
    ASSERT_EQ(console.Run(L"annotate \"" + TablesFolder() + L"\\items-gbk.tsv\""), 0);
    const std::wstring screen = console.Screen();
    EXPECT_NE(screen.find(L"屠龙刀"), std::wstring::npos) << screen;
    EXPECT_NE(screen.find(L"需要职业与道术"), std::wstring::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(CodePages, NeedLevelConsole, testing::Values(936u, 65001u),
                         [](const testing::TestParamInfo<UINT>& info) {
                             return "CodePage" + std::to_string(info.param);
                         });

} // namespace
