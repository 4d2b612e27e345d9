#include "widgets/win32/Peers.h"

#include <algorithm>
#include <cwchar>

namespace widgets {

namespace {

LOGFONTW LogicalFont(std::wstring_view face) {
    LOGFONTW font{};
    font.lfHeight = -12;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    const size_t length = std::min(face.size(), static_cast<size_t>(LF_FACESIZE - 1));
    std::wmemcpy(font.lfFaceName, face.data(), length);
    return font;
}

int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0; // one is enough
}

// Installed, or named in the system's own substitutes, which Windows and
// Wine enumerate by the substitute's name too.
bool IsInstalled(std::wstring_view face) {
    LOGFONTW font = LogicalFont(face);
    bool found = false;
    const HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &font, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

size_t MissingGlyphsOfFace(std::wstring_view face, std::wstring_view text) {
    const LOGFONTW logical = LogicalFont(face);
    const HFONT font = CreateFontIndirectW(&logical);
    if (!font) {
        return text.size();
    }
    const size_t missing = MissingGlyphs(font, text);
    DeleteObject(font);
    return missing;
}

} // namespace

size_t MissingGlyphs(HFONT font, std::wstring_view text) {
    std::vector<WORD> glyphs(text.size());
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font);
    const DWORD mapped = GetGlyphIndicesW(screen, text.data(), static_cast<int>(text.size()),
                                          glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    if (mapped == GDI_ERROR) {
        return text.size();
    }
    size_t missing = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        missing += text[i] >= L' ' && glyphs[i] == 0xFFFF ? 1 : 0;
    }
    return missing;
}

// The font mapper always gives some face, and where the family is neither
// installed nor named in the system's substitutes it gives the default one,
// which in a Wine prefix of its own (as anyone's Wine is) and on a Windows
// without the Song font has no Chinese at all. A family is named in the
// script it is made for, so a face that cannot draw the family's own name is
// no stand-in for it. A family named in ASCII, which every face draws, keeps
// the face Windows gives.
const std::wstring& TApplication::TPeer::FaceFor(std::string_view family) {
    if (const auto known = Faces.find(family); known != Faces.end()) {
        return known->second;
    }
    std::wstring face = ToWide(family);
    const auto substitutes = Substitutes.find(family);
    if (substitutes != Substitutes.end() && MissingGlyphsOfFace(face, face) > 0) {
        const auto installed =
            std::find_if(substitutes->second.begin(), substitutes->second.end(),
                         [](const std::wstring& substitute) { return IsInstalled(substitute); });
        if (installed != substitutes->second.end()) {
            face = *installed;
        }
    }
    return Faces.emplace(std::string(family), std::move(face)).first->second;
}

} // namespace widgets
