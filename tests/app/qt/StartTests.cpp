#include "app/Tessolva.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// What the person does once the window is up; set before the program starts.
enum class TScript { CloseTheWindow, CloseTheWindowOverAnErrorBox };
TScript script = TScript::CloseTheWindow;
bool errorBoxWasOpen = false;

QWidget* MainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == QLatin1String("Tessolva")) {
            return window;
        }
    }
    return nullptr;
}

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// The close box: a close request the window may refuse, as from the window manager.
void CloseTheMainWindow() {
    if (QWidget* window = MainWindow()) {
        window->close();
    }
}

// From the focus on the combine button: the first kind from the list, then
// "x" in place of the low half, and Enter, which combines and fails.
void OpenAnErrorBox() {
    for (int i = 0; i < 5; ++i) {
        Key(Qt::Key_Tab);
    }
    Key(Qt::Key_Down);
    for (int i = 0; i < 4; ++i) {
        Key(Qt::Key_Tab, Qt::ShiftModifier);
    }
    Key(Qt::Key_X);
    QTimer::singleShot(100, [] {
        errorBoxWasOpen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        CloseTheMainWindow();
    });
    Key(Qt::Key_Return); // runs the error box's own loop until the window closes
}

void RunTheScript() {
    QTimer::singleShot(200, [] {
        if (script == TScript::CloseTheWindow) {
            CloseTheMainWindow();
        } else {
            OpenAnErrorBox();
        }
    });
}

} // namespace

// Runs as the program's application object is made, before its window is.
Q_COREAPP_STARTUP_FUNCTION(RunTheScript)

TEST(Start, ClosingTheWindowEndsTheProgramWithStatusZero) {
    script = TScript::CloseTheWindow;
    EXPECT_EQ(RunTessolva(), 0);
}

TEST(Start, ClosingTheWindowOverAnErrorBoxEndsTheProgramWithStatusZero) {
    script = TScript::CloseTheWindowOverAnErrorBox;
    EXPECT_EQ(RunTessolva(), 0);
    EXPECT_TRUE(errorBoxWasOpen);
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
