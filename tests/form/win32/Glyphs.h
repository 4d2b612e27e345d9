#pragma once

#include "widgets/win32/Peers.h"

#include <string>
#include <vector>
#include <windows.h>

namespace tests {

// What GDI draws a window's text in with a font: the face it actually
// selects, and how many of the text's printable characters that face has no
// glyph for.
struct TFaceSeen {
    std::string Face;
    size_t MissingGlyphs = 0;
};

inline TFaceSeen FaceSeen(HWND window, HGDIOBJ font, const std::wstring& text) {
    const HDC dc = GetDC(window);
    const HGDIOBJ previous = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE]{};
    GetTextFaceW(dc, LF_FACESIZE, face);
    std::vector<WORD> glyphs(text.size());
    GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                     GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    TFaceSeen seen{widgets::FromWide(face)};
    for (size_t i = 0; i < text.size(); ++i) {
        seen.MissingGlyphs += text[i] >= L' ' && glyphs[i] == 0xFFFF ? 1 : 0;
    }
    return seen;
}

} // namespace tests
