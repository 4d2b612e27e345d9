// The face GDI actually selects for each text has the text's glyphs, in any
// prefix: the test prefixes name AR PL UMing CN for "宋体" in the registry, and
// a prefix made by wineboot alone names nothing, so that the program's own
// substitutes have to stand in.

#include "tests/form/FormDriver.h"
#include "tests/form/win32/Glyphs.h"
#include "widgets/win32/Messages.h"
#include "widgets/win32/Peers.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// What a window's text is drawn in, with the font the window uses.
tests::TFaceSeen FaceFor(HWND window, const std::wstring& text) {
    return tests::FaceSeen(window, widgets::Window::Font(window), text);
}

TEST(Fonts, EveryCaptionIsDrawnInASongFaceThatHasItsGlyphs) {
    const auto driver = tests::StartForm();
    ui::TForm1& form = driver->Form();
    driver->PickWithMouse(0); // Chinese in both labels and in the closed list
    tests::KeepScreenshot(driver->Screenshot(), "fonts-row-0");
    for (const auto& control : form.Controls()) {
        const HWND window = control->Peer().Handle;
        const tests::TFaceSeen seen = FaceFor(window, widgets::ToWide(widgets::WindowText(window)));
        EXPECT_TRUE(tests::IsLayoutFace(seen.Face))
            << control->Name() << " is drawn in " << seen.Face;
        EXPECT_EQ(seen.MissingGlyphs, 0u) << control->Name() << " in " << seen.Face;
    }
    std::wstring rows;
    for (const std::string& row : form.ComboBox1.Items()) {
        rows += widgets::ToWide(row);
    }
    EXPECT_EQ(FaceFor(form.ComboBox1.Peer().Handle, rows).MissingGlyphs, 0u) << "the open list";
}

// The Song faces carry bitmaps for 11 to 16 pixels an em. Drawn from them,
// as Windows draws 宋体, a text has two shades, its own and the box's; the
// outlines smoothed at those sizes grey the thin strokes away, and the
// dollar's stroke with them ("$FFFF0002" reads as "SFFFF0002").
TEST(Fonts, SongTextIsDrawnFromItsBitmapsAtTheSizesTheFaceHasThem) {
    const auto driver = tests::StartForm();
    ui::TForm1& form = driver->Form();
    const int pixels = MulDiv(12, form.Peer().Dpi, 96);
    const std::string face = FaceFor(form.Edit4.Peer().Handle, L"$F").Face;
    if (pixels < 11 || pixels > 16 || !tests::IsLayoutFace(face)) {
        GTEST_SKIP() << face << " at " << pixels << " pixels has no bitmaps to draw";
    }
    driver->PickWithMouse(0);
    driver->Type(form.Edit4, "$FFFF0002");
    driver->Click(form.Button2); // the focus off the box: no caret
    const tests::TScreenshot shot = driver->Screenshot();
    tests::KeepScreenshot(shot, "bitmap-text-" + std::to_string(pixels) + "px");
    for (widgets::TControl* control : {static_cast<widgets::TControl*>(&form.Edit4),
                                       static_cast<widgets::TControl*>(&form.Label1)}) {
        const std::set<uint32_t> colours = shot.ColoursInside(driver->PixelBounds(*control));
        EXPECT_EQ(colours.size(), 2u) << control->Name() << " in " << face;
    }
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
