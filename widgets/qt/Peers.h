#pragma once

// The Qt side of each neutral class, shared by the back end and its test driver.

#include "widgets/Application.h"

#include <QApplication>
#include <QFont>
#include <QString>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace widgets {

inline QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQt(const QString& text) {
    return text.toUtf8().toStdString();
}

// At a size its face has bitmaps for (the Song faces from 11 to 16 pixels),
// the font is drawn from them, as Windows draws 宋体; smoothed elsewhere.
QFont ToQt(const TFont& font);

inline TFont FromQt(const QFont& font) {
    return {FromQt(font.family()), font.pixelSize()};
}

struct TControl::TPeer {
    QWidget* Widget;          // owned by the form's window
    bool SizePending = false; // a label to fit to its caption once the window shows
};

// Fits a label whose sizing waited for its window to show; see TLabel::FitToContent.
void FitPendingSize(TControl::TPeer& peer);

struct TForm::TPeer {
    std::unique_ptr<QWidget> Window;
};

// A caret that blinks repaints its box twice a second, and Qt lays out the
// box's whole text at each repaint: with megabytes in a box, a window nobody
// touches would keep a core busy. As GTK and Windows do, the caret stops
// blinking after a while without input and blinks again at the next.
class TCaretBlinkTimeout : public QObject {
public:
    TCaretBlinkTimeout();

    // How long without input the caret blinks; counted afresh from now.
    void SetTimeout(std::chrono::milliseconds timeout);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int flashTime_; // the platform's blink period, put back at the next input
    QTimer idle_;
};

// Qt's own texts (the error box's button, the boxes' context menu) in the
// language of the system's locale, where Qt has a translation for it.
class TQtTranslation {
public:
    TQtTranslation();

private:
    QTranslator translator_;
};

struct TApplication::TPeer {
    // Qt captions a window whose caption is empty with the program's name,
    // which it takes from the first argument. Where the title is empty (a
    // file named ".hidden"), so is that argument, to leave the error box's
    // caption empty; X then gets no window class for its windows.
    TPeer(std::string_view programName, bool titleIsEmpty)
        : Name(titleIsEmpty ? std::string_view() : programName) {}

    // QApplication keeps references to these for its whole life. Its name
    // names the window class on X11, whatever the executable is called.
    std::string Name;
    int Argc = 1;
    char* Argv[2] = {Name.data(), nullptr};
    QApplication Application{Argc, Argv};
    TCaretBlinkTimeout CaretBlinkTimeout;
    TQtTranslation Translation;
};

} // namespace widgets
