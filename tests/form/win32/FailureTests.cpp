// A failure inside a window message that runs no event handler: the form
// answers the message at once and shows the error box after it returned.

#include "tests/form/FormDriver.h"
#include "widgets/win32/Peers.h"

#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

namespace {

// Fonts made until the system makes no more, so that the next one fails as
// it does in a process out of GDI handles; freed at the end.
class TFontsUsedUp {
public:
    TFontsUsedUp() {
        for (int i = 0; i < 100000; ++i) {
            const HFONT font = CreateFontW(-(8 + i % 64), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                           DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
            if (!font) {
                return;
            }
            fonts_.push_back(font);
        }
    }
    ~TFontsUsedUp() {
        for (const HFONT font : fonts_) {
            DeleteObject(font);
        }
    }
    TFontsUsedUp(const TFontsUsedUp&) = delete;
    TFontsUsedUp& operator=(const TFontsUsedUp&) = delete;

private:
    std::vector<HFONT> fonts_;
};

// A box opened inside the message would keep it from returning; this closes
// it and tells.
bool boxOpenedInsideTheMessage = false;

void CALLBACK CloseABoxOpenedInside(HWND, UINT, UINT_PTR, DWORD) {
    if (const HWND box = FindWindowW(L"#32770", nullptr)) {
        boxOpenedInsideTheMessage = true;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
}

TEST(Failures, AFailureInAFontQueryIsShownAfterTheQueryReturned) {
    const auto driver = tests::StartForm();
    widgets::TForm::TPeer& form = driver->Form().Peer();
    form.Font.PixelHeight += 1; // a font the form has not made yet
    {
        const TFontsUsedUp usedUp;
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseABoxOpenedInside);
        EXPECT_EQ(SendMessageW(form.Handle, WM_GETFONT, 0, 0), 0);
        KillTimer(nullptr, timer);
    }
    EXPECT_FALSE(boxOpenedInsideTheMessage);
    EXPECT_FALSE(driver->TakeErrorBox());

    driver->HandleWaitingEvents();
    const auto box = driver->TakeErrorBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Text, "cannot create the font 宋体.");
    EXPECT_TRUE(box->ErrorIcon);
    form.Font.PixelHeight -= 1;
}

} // namespace
