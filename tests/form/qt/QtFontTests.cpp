// How the Song font is drawn on Qt: from the face's own bitmaps at the sizes
// it has them for, as Windows draws 宋体.

#include "tests/form/FormDriver.h"
#include "ui/Layout.h"
#include "widgets/qt/Peers.h"

#include <QApplication>
#include <QFontInfo>
#include <QWidget>
#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// The Song faces carry bitmaps for 11 to 16 pixels an em. Drawn from them a
// text has two shades, its own and the box's; the outlines smoothed at those
// sizes grey the thin strokes away ("$FFFF0002" reads as "SFFFF0002").
TEST(QtFonts, SongTextIsDrawnFromItsBitmapsAtTheSizesTheFaceHasThem) {
    const auto driver = tests::StartForm();
    ui::TForm1& form = driver->Form();
    QWidget* box = form.Edit4.Peer().Widget;
    const int pixels = qRound(ui::ControlFontPixels * box->devicePixelRatioF());
    const std::string face = widgets::FromQt(QFontInfo(box->font()).family());
    if (pixels < 11 || pixels > 16 || !tests::IsLayoutFace(face)) {
        GTEST_SKIP() << face << " at " << pixels << " pixels has no bitmaps to draw";
    }
    driver->PickWithMouse(0);
    driver->Type(form.Edit4, "$FFFF0002");
    driver->Click(form.Button2); // the focus off the box: no caret
    const tests::TScreenshot shot = driver->Screenshot();
    tests::KeepScreenshot(shot, "qt-bitmap-text-" + std::to_string(pixels) + "px");
    for (widgets::TControl* control : {static_cast<widgets::TControl*>(&form.Edit4),
                                       static_cast<widgets::TControl*>(&form.Label1)}) {
        EXPECT_EQ(shot.ColoursInside(driver->PixelBounds(*control)).size(), 2u)
            << control->Name() << " in " << face;
    }
}

} // namespace
