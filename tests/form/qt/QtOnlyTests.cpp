#include "tests/form/FormDriver.h"
#include "widgets/LowerCase.h"
#include "widgets/qt/Peers.h"

#include <QDropEvent>
#include <QFontInfo>
#include <QLocale>
#include <QMimeData>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <utility>

namespace {

TEST(QtForm, SongFontResolvesToAnInstalledSongStyleFont) {
    const auto driver = tests::StartForm();
    for (const auto& control : driver->Form().Controls()) {
        const QString family = QFontInfo(control->Peer().Widget->font()).family();
        EXPECT_TRUE(family == "宋体" || family == "SimSun" || family == "AR PL UMing CN")
            << control->Name() << ": " << widgets::FromQt(family);
    }
}

// A label is fitted to its caption once its window is up, not before it
// shows. Read from the widget itself: asking a label for its bounds fits it
// at once. The layout here gives the label a size its caption does not have.
TEST(QtForm, ALabelFitsItsCaptionOnceItsWindowShows) {
    const auto driver = tests::StartForm();
    constexpr widgets::TLayoutRow Rows[] = {
        {widgets::TControlKind::Label, "Label1", {10, 10, 5, 5}, "LabelLo"},
    };
    const widgets::TFont font{"宋体", 12};
    widgets::TForm form(driver->Application(), {"Label", 0, 0, 100, 40, font, Rows, font});
    const QWidget& label = *form.Find<widgets::TLabel>("Label1").Peer().Widget;
    EXPECT_EQ(label.size(), QSize(5, 5)) << "measured before the window showed";

    form.Show();
    driver->HandleWaitingEvents();
    EXPECT_EQ(label.size(), label.sizeHint());
    EXPECT_NE(label.size(), QSize(5, 5));
}

// The title's lower-case table, every code point, against Qt's own Unicode
// data. They agree but for U+0130, whose simple lower case is "i": Qt leaves
// it as it is, since its full lower case takes two characters.
TEST(QtTitle, TheLowerCaseTableAgreesWithQtsUnicodeData) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const char32_t expected = c == 0x130 ? U'i' : QChar::toLower(c);
        if (widgets::SimpleLowerCase(c) != expected) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " lowers to U+"
                          << static_cast<unsigned>(widgets::SimpleLowerCase(c)) << ", Qt says U+"
                          << static_cast<unsigned>(expected);
        }
    }
}

// Text dragged from another program and dropped in the middle of a box, as
// the platform's drag manager hands it over: enter, move, drop.
void DropText(QWidget& box, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPoint middle = box.rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &enter);
    QDragMoveEvent move(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &move);
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &drop);
}

// Win32 edit boxes take no drops; a Qt box takes a dropped text's first line.
TEST(QtForm, ABoxTakesADroppedTextUpToItsFirstLineEnd) {
    const auto driver = tests::StartForm();
    widgets::TEdit& box = driver->Form().Edit1;
    driver->Type(box, "");
    DropText(*box.Peer().Widget, QStringLiteral("5\r\n6"));
    EXPECT_EQ(box.Text(), "5");
}

// Qt's own texts follow the system's language, as Windows' own do: the
// error box's button on a Chinese desktop.
TEST(QtForm, TheErrorBoxButtonSpeaksTheSystemsLanguage) {
    if (QLocale::system().name() != QLatin1String("zh_CN")) {
        GTEST_SKIP() << "runs as FormTests.zh_CN, under LANG=zh_CN.UTF-8";
    }
    const auto driver = tests::StartForm();
    ui::TForm1& form = driver->Form();
    driver->PickWithMouse(0);
    driver->Type(form.Edit4, "abc");
    driver->Click(form.Button2);
    const auto box = driver->TakeErrorBox();
    ASSERT_TRUE(box.has_value()) << "no error box";
    EXPECT_EQ(box->Buttons, std::vector<std::string>{"确定"});
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int Take() { return std::exchange(paints_, 0); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints_ += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }

private:
    int paints_ = 0;
};

// Waits, handling events, for the time given.
void Wait(std::chrono::milliseconds time) {
    QTest::qWait(static_cast<int>(time.count()));
}

// Qt lays a box's whole text out at every repaint, so a blinking caret in a
// box holding megabytes kept a core busy for as long as the window was open.
// Here the caret stops after two of its blinks rather than after seconds.
TEST(QtForm, AnIdleWindowStopsRepaintingWhateverItsBoxesHold) {
    const auto driver = tests::StartForm();
    ui::TForm1& form = driver->Form();
    const std::chrono::milliseconds blink{QApplication::cursorFlashTime()};
    ASSERT_GT(blink.count(), 0) << "the platform's caret does not blink";
    driver->Application().Peer().CaretBlinkTimeout.SetTimeout(2 * blink);
    const auto watch = 3 * blink / 2; // long enough for the caret to change three times
    driver->Paste(form.Edit1, std::string(1 << 20, '5'));
    TPaintCounter paints(*form.Edit1.Peer().Widget);
    Wait(watch);
    EXPECT_GT(paints.Take(), 0) << "the caret blinks while the window is in use";

    Wait(3 * blink - watch); // a blink past the timeout
    paints.Take();
    Wait(watch);
    EXPECT_EQ(paints.Take(), 0) << "the idle window still repaints the box";

    driver->Type(form.Edit1, "1");
    paints.Take();
    Wait(watch);
    EXPECT_GT(paints.Take(), 0) << "the caret blinks again once the user types";
}

} // namespace
