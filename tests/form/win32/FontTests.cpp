// The face GDI actually selects for each text has the text's glyphs, in any
// prefix: the test prefixes name AR PL UMing CN for "宋体" in the registry, and
// a prefix made by wineboot alone names nothing, so that the program's own
// substitutes have to stand in.

#include "tests/form/FormDriver.h"
#include "tests/form/win32/Glyphs.h"
#include "widgets/win32/Messages.h"
#include "widgets/win32/Peers.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

// What a window's text is drawn in, with the font the window uses.
tests::TFaceSeen FaceFor(HWND window, const std::wstring& text) {
    return tests::FaceSeen(window, widgets::Window::Font(window), text);
}

bool IsLayoutFace(const std::string& face) {
    return face == ui::LayoutFontFamily ||
           std::find(ui::LayoutFontSubstitutes.begin(), ui::LayoutFontSubstitutes.end(), face) !=
               ui::LayoutFontSubstitutes.end();
}

TEST(Fonts, EveryCaptionIsDrawnInASongFaceThatHasItsGlyphs) {
    const auto driver = tests::StartForm();
    ui::TForm1& form = driver->Form();
    driver->PickWithMouse(0); // Chinese in both labels and in the closed list
    tests::KeepScreenshot(driver->Screenshot(), "fonts-row-0");
    for (const auto& control : form.Controls()) {
        const HWND window = control->Peer().Handle;
        const tests::TFaceSeen seen = FaceFor(window, widgets::ToWide(widgets::WindowText(window)));
        EXPECT_TRUE(IsLayoutFace(seen.Face)) << control->Name() << " is drawn in " << seen.Face;
        EXPECT_EQ(seen.MissingGlyphs, 0u) << control->Name() << " in " << seen.Face;
    }
    std::wstring rows;
    for (const std::string& row : form.ComboBox1.Items()) {
        rows += widgets::ToWide(row);
    }
    EXPECT_EQ(FaceFor(form.ComboBox1.Peer().Handle, rows).MissingGlyphs, 0u) << "the open list";
}

// The error box is the system's, drawn in the system's message font; where
// that has no Chinese, it is given the controls' face.
TEST(Fonts, TheErrorBoxDrawsChineseInAFaceThatHasItsGlyphs) {
    const auto driver = tests::StartForm();
    ui::TForm1& form = driver->Form();
    driver->PickWithMouse(0);
    driver->Type(form.Edit1, "五十");
    driver->Click(form.Button1);
    const auto box = driver->TakeErrorBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Text, "'五十' is not a valid integer value.");
    EXPECT_EQ(box->MissingGlyphs, 0u) << "drawn in " << box->Face;
    EXPECT_TRUE(box->TextFits) << "in " << box->Face;
}

} // namespace
