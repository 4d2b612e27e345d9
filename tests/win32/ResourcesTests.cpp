// What Tessolva.exe carries besides code: its version record and its icon,
// read back with the functions Windows itself uses.

#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// An unset variable gives an empty path, which the fixtures report as a failure. Each char is
// widened by itself, with no code page conversion.
std::wstring ProgramPath(const char* variable) {
    const char* path = std::getenv(variable);
    if (!path) {
        return {};
    }
    return std::wstring(path, path + std::char_traits<char>::length(path));
}

class Resources : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on a path that
    // is not empty.
    void SetUp() override {
        path = ProgramPath("TESSOLVA_EXE");
        ASSERT_FALSE(path.empty()) << "TESSOLVA_EXE names the program to read";
    }
    std::wstring path;
};

// The last parameter carries the caller's vector through the Windows API. Returning TRUE keeps the
// enumeration going, so a second language of the same resource is collected too and fails the
// comparison with a single one.
BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR languages) {
    reinterpret_cast<std::vector<WORD>*>(languages)->push_back(language);
    return TRUE;
}

struct TProgram {
    const char* name;
    const char* variable; // names the program's path
};

// GoogleTest finds this by argument-dependent lookup and prints the program's name for a parameter
// instead of its raw bytes; it has to stay in the namespace of TProgram.
void PrintTo(const TProgram& program, std::ostream* out) {
    *out << program.name;
}

// Both programs carry the same record: Explorer's properties show it, and
// installers compare it.
class VersionRecord : public testing::TestWithParam<TProgram> {
protected:
    void SetUp() override {
        path = ProgramPath(GetParam().variable);
        ASSERT_FALSE(path.empty()) << GetParam().variable << " names the program to read";
        DWORD ignored = 0;
        // The size has to be asked for first, since the caller provides the buffer; zero means
        // that no record could be read.
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_GT(size, 0u) << "no version record";
        record.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, record.data()));
    }

    // The value at a path of the record, or nullptr.
    void* Query(const std::wstring& path, UINT* length) {
        // The path here is one inside the record and hides the member that names the file. The
        // result points into the record's buffer, so it holds only while that is neither resized
        // nor destroyed. The length counts characters for a string and bytes for the other values.
        void* value = nullptr;
        return VerQueryValueW(record.data(), path.c_str(), &value, length) ? value : nullptr;
    }

    std::wstring path;
    std::vector<char> record;
};

TEST_P(VersionRecord, IsTheProjectsVersion) {
    UINT length = 0;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\", &length));
    ASSERT_NE(fixed, nullptr);
    // Each DWORD packs two 16-bit parts: version 1.2.3 gives High 0x00010002 and Low 0x00030000,
    // whose lower half, the fourth part, is zero.
    constexpr DWORD High = TESSOLVA_VERSION_MAJOR << 16 | TESSOLVA_VERSION_MINOR;
    constexpr DWORD Low = TESSOLVA_VERSION_PATCH << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, High);
    EXPECT_EQ(fixed->dwFileVersionLS, Low);
    EXPECT_EQ(fixed->dwProductVersionMS, High);
    EXPECT_EQ(fixed->dwProductVersionLS, Low);
}

// Windows finds the strings under the key the translation entry spells, the
// language and the code page in four hexadecimal digits each: a key of
// another code page leaves Explorer's fields blank.
TEST_P(VersionRecord, StringsAreFiledUnderSimplifiedChineseInCodePage936) {
    UINT length = 0;
    const auto* translation =
        static_cast<const WORD*>(Query(L"\\VarFileInfo\\Translation", &length));
    ASSERT_NE(translation, nullptr);
    // Four bytes are one pair of WORDs, language and code page: the record names a single
    // translation, and both reads below stay inside it.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0804); // Chinese (Simplified, PRC)
    EXPECT_EQ(translation[1], 936);    // GBK

    // 0804 is the language and 03A8 is 936 in hexadecimal.
    const std::wstring strings = L"\\StringFileInfo\\080403A8";
    ASSERT_NE(Query(strings, &length), nullptr) << "no strings under 080403A8";
    for (const wchar_t* field : {L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName",
                                 L"ProductVersion", L"LegalCopyright"}) {
        // A field passes when it is absent or empty. The null test comes first, because without a
        // value there is nothing to read.
        const auto* value = static_cast<const wchar_t*>(Query(strings + L"\\" + field, &length));
        EXPECT_TRUE(value == nullptr || length == 0 || value[0] == L'\0') << "field is not empty";
    }
}

// Explorer shows the version of the language the record names.
TEST_P(VersionRecord, IsInSimplifiedChinese) {
    // Loaded as a data file, the program is mapped for its resources and none of its code runs.
    const HMODULE program = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    std::vector<WORD> languages;
    EnumResourceLanguagesW(program, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO), CollectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    // The braces make a vector of one element, where parentheses would make one of that many
    // zeros. If the enumeration finds nothing, the list stays empty and the comparison fails.
    EXPECT_EQ(languages, std::vector<WORD>{MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)});
    FreeLibrary(program);
}

INSTANTIATE_TEST_SUITE_P(Programs, VersionRecord,
                         testing::Values(TProgram{"Tessolva", "TESSOLVA_EXE"},
                                         TProgram{"needlevel", "NEEDLEVEL_EXE"}),
                         [](const auto& info) { return std::string(info.param.name); });

#pragma pack(push, 2)
// The layout of the resource's bytes. With packing of 2 an entry takes 14 bytes; default alignment
// would pad it to 16 and move Entries in the directory from offset 6 to 8.
struct TIconDirectoryEntry {
    BYTE Width;
    BYTE Height;
    BYTE ColourCount;
    BYTE Reserved;
    WORD Planes;
    WORD BitCount;
    DWORD BytesInResource;
    WORD Id;
};
// Entries stands for as many entries as Count says; the test requires a Count of 1 before it reads
// the first.
struct TIconDirectory {
    WORD Reserved;
    WORD Type;
    WORD Count;
    TIconDirectoryEntry Entries[1];
};
#pragma pack(pop)

TEST_F(Resources, MainIconIsOne32By32ImageIn16Colours) {
    const HMODULE program = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    const HRSRC found = FindResourceW(program, L"MAINICON", RT_GROUP_ICON);
    ASSERT_NE(found, nullptr);
    // The pointer leads into the mapped program, so it must not be used after FreeLibrary.
    const auto* directory =
        static_cast<const TIconDirectory*>(LockResource(LoadResource(program, found)));
    ASSERT_NE(directory, nullptr);
    ASSERT_EQ(directory->Count, 1);
    EXPECT_EQ(directory->Entries[0].Width, 32);
    EXPECT_EQ(directory->Entries[0].Height, 32);
    // Four bits a pixel give 2^4 = 16 colours, so the two fields have to agree.
    EXPECT_EQ(directory->Entries[0].ColourCount, 16);
    EXPECT_EQ(directory->Entries[0].BitCount, 4);

    // The directory only describes the image; loading it shows that Windows can make an icon of
    // it. Without LR_SHARED the handle belongs to the caller, hence DestroyIcon.
    const HANDLE icon = LoadImageW(program, L"MAINICON", IMAGE_ICON, 32, 32, 0);
    EXPECT_NE(icon, nullptr);
    DestroyIcon(static_cast<HICON>(icon));
    FreeLibrary(program);
}

// Explorer shows the icon and the version of the language the record names.
TEST_F(Resources, EveryResourceIsInSimplifiedChinese) {
    const HMODULE program = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    // The sublanguage sits above the ten bits of the primary language: 2 << 10 | 0x04 is 0x0804.
    const WORD chinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
    EXPECT_EQ(chinese, 0x0804);
    const struct {
        LPCWSTR type;
        LPCWSTR name;
    } resources[] = {{RT_GROUP_ICON, L"MAINICON"},
                     {RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO)},
                     {RT_MANIFEST, MAKEINTRESOURCEW(1)}};
    for (const auto& resource : resources) {
        // A fresh list for each resource, so that languages found for one don't count for the
        // next.
        std::vector<WORD> languages;
        EnumResourceLanguagesW(program, resource.type, resource.name, CollectLanguage,
                               reinterpret_cast<LONG_PTR>(&languages));
        EXPECT_EQ(languages, std::vector<WORD>{chinese});
    }
    FreeLibrary(program);
}

} // namespace
