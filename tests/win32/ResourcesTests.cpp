// What Tessolva.exe carries besides code: its version record and its icon,
// read back with the functions Windows itself uses.

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

std::wstring ProgramPath() {
    const char* path = std::getenv("TESSOLVA_EXE");
    if (!path) {
        return {};
    }
    return std::wstring(path, path + std::char_traits<char>::length(path));
}

class Resources : public testing::Test {
protected:
    void SetUp() override {
        path = ProgramPath();
        ASSERT_FALSE(path.empty()) << "TESSOLVA_EXE names the program to read";
    }
    std::wstring path;
};

TEST_F(Resources, VersionRecordIsTheProjectsInSimplifiedChinese) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> record(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, record.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    constexpr DWORD High = TESSOLVA_VERSION_MAJOR << 16 | TESSOLVA_VERSION_MINOR;
    constexpr DWORD Low = TESSOLVA_VERSION_PATCH << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, High);
    EXPECT_EQ(fixed->dwFileVersionLS, Low);
    EXPECT_EQ(fixed->dwProductVersionMS, High);
    EXPECT_EQ(fixed->dwProductVersionLS, Low);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0804); // Chinese (Simplified, PRC)
    EXPECT_EQ(translation[1], 936);    // GBK

    for (const wchar_t* field : {L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName",
                                 L"ProductVersion", L"LegalCopyright"}) {
        wchar_t* value = nullptr;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\080403A4\\") + field;
        if (VerQueryValueW(record.data(), query.c_str(), reinterpret_cast<void**>(&value),
                           &length)) {
            EXPECT_TRUE(length == 0 || value[0] == L'\0') << "field is not empty";
        }
    }
}

#pragma pack(push, 2)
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
    const auto* directory =
        static_cast<const TIconDirectory*>(LockResource(LoadResource(program, found)));
    ASSERT_NE(directory, nullptr);
    ASSERT_EQ(directory->Count, 1);
    EXPECT_EQ(directory->Entries[0].Width, 32);
    EXPECT_EQ(directory->Entries[0].Height, 32);
    EXPECT_EQ(directory->Entries[0].ColourCount, 16);
    EXPECT_EQ(directory->Entries[0].BitCount, 4);

    const HANDLE icon = LoadImageW(program, L"MAINICON", IMAGE_ICON, 32, 32, 0);
    EXPECT_NE(icon, nullptr);
    DestroyIcon(static_cast<HICON>(icon));
    FreeLibrary(program);
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR languages) {
    reinterpret_cast<std::vector<WORD>*>(languages)->push_back(language);
    return TRUE;
}

// Explorer shows the icon and the version of the language the record names.
TEST_F(Resources, EveryResourceIsInSimplifiedChinese) {
    const HMODULE program = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    const WORD chinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
    EXPECT_EQ(chinese, 0x0804);
    const struct {
        LPCWSTR type;
        LPCWSTR name;
    } resources[] = {{RT_GROUP_ICON, L"MAINICON"},
                     {RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO)},
                     {RT_MANIFEST, MAKEINTRESOURCEW(1)}};
    for (const auto& resource : resources) {
        std::vector<WORD> languages;
        EnumResourceLanguagesW(program, resource.type, resource.name, CollectLanguage,
                               reinterpret_cast<LONG_PTR>(&languages));
        EXPECT_EQ(languages, std::vector<WORD>{chinese});
    }
    FreeLibrary(program);
}

} // namespace
