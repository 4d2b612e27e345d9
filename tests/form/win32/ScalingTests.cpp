// The layout scaled by the screen's pixels per inch over 96. Runs in every
// prefix; TESSOLVA_EXPECTED_DPI says which density the prefix was set to.

#include "tests/form/FormDriver.h"
#include "widgets/win32/Peers.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// GetWindowRect answers in screen coordinates; mapping the rectangle as two points turns both
// corners into the parent's client coordinates, which the layout numbers use.
RECT ScreenRectInParent(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// MulDiv rounds to the nearest pixel: 395 at 120 dpi is 493.75 and gives 494, where plain integer
// division would give 493.
int Scaled(int value, int dpi) {
    return MulDiv(value, dpi, 96);
}

TEST(Scaling, LayoutAndFontsFollowThePixelDensity) {
    const auto driver = tests::StartForm();
    ui::TForm1& form = driver->Form();
    const int dpi = form.Peer().Dpi;
    if (const char* expected = std::getenv("TESSOLVA_EXPECTED_DPI")) {
        ASSERT_EQ(dpi, std::stoi(expected));
    }

    RECT client{};
    GetClientRect(form.Peer().Handle, &client);
    EXPECT_EQ(client.right, Scaled(430, dpi));
    EXPECT_EQ(client.bottom, Scaled(219, dpi));

    const struct {
        widgets::TControl* control;
        RECT layout;
    } fixedSize[] = {
        {&form.Button1, {146, 156, 261, 181}}, {&form.Edit1, {146, 53, 225, 73}},
        {&form.Edit2, {146, 97, 225, 117}},    {&form.Button2, {280, 156, 395, 181}},
        {&form.Edit3, {322, 53, 395, 73}},     {&form.Edit4, {322, 97, 395, 117}},
    };
    // Each edge is scaled by itself, not the width. At 120 dpi Edit1 runs from 183 to 281 and is
    // 98 wide, while its layout width of 79 scaled alone would give 99.
    for (const auto& [control, layout] : fixedSize) {
        const RECT actual = ScreenRectInParent(control->Peer().Handle);
        EXPECT_EQ(actual.left, Scaled(layout.left, dpi)) << control->Name();
        EXPECT_EQ(actual.top, Scaled(layout.top, dpi)) << control->Name();
        EXPECT_EQ(actual.right, Scaled(layout.right, dpi)) << control->Name();
        EXPECT_EQ(actual.bottom, Scaled(layout.bottom, dpi)) << control->Name();
    }
    // A combo box takes its closed height from its font, so only the left and right edges are
    // compared.
    const RECT list = ScreenRectInParent(form.ComboBox1.Peer().Handle);
    EXPECT_EQ(list.left, Scaled(106, dpi));
    EXPECT_EQ(list.right, Scaled(106 + 289, dpi));

    for (const auto& control : form.Controls()) {
        LOGFONTW font{};
        const auto handle =
            reinterpret_cast<HGDIOBJ>(SendMessageW(control->Peer().Handle, WM_GETFONT, 0, 0));
        // A control without a font of its own answers 0 to WM_GETFONT, and GetObjectW then fails
        // here instead of leaving an empty LOGFONTW to compare.
        ASSERT_EQ(GetObjectW(handle, sizeof font, &font), static_cast<int>(sizeof font));
        // A negative lfHeight asks for the em height rather than the cell height; at 120 dpi it is
        // -15.
        EXPECT_EQ(font.lfHeight, -Scaled(12, dpi)) << control->Name();
        EXPECT_EQ(std::wstring(font.lfFaceName), L"宋体") << control->Name();
        EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET) << control->Name();
    }
    LOGFONTW formFont{};
    GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(form.Peer().Handle, WM_GETFONT, 0, 0)),
               sizeof formFont, &formFont);
    EXPECT_EQ(formFont.lfHeight, -Scaled(13, dpi));
}

} // namespace
