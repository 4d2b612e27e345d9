#include "widgets/Application.h"

#include "widgets/qt/Peers.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace widgets {

namespace {

constexpr std::string_view ZeroWidthSpace = "\u200B";

// GNOME's default of gtk-cursor-blink-timeout.
constexpr std::chrono::seconds CaretBlinkTime{10};

// The error box. Ctrl+C copies its caption, text and buttons, laid out as a
// Windows message box copies them (and as Qt's box does on Windows).
class TErrorBoxDialog : public QMessageBox {
public:
    TErrorBoxDialog(const QString& caption, const QString& shown, std::string text, QWidget* parent)
        : QMessageBox(QMessageBox::Critical, caption, shown, QMessageBox::Ok, parent),
          text_(std::move(text)) {
        setTextFormat(Qt::PlainText); // a message is never markup, whatever it names
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(ToQt(AsText()));
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

private:
    std::string AsText() const {
        std::vector<std::string> captions;
        for (const QAbstractButton* button : buttons()) {
            captions.push_back(FromQt(button->text()));
        }
        return ErrorBoxCopyText(FromQt(windowTitle()), text_, captions);
    }

    std::string text_; // without the breaks it is shown with
};

std::string ExecutablePath() {
    std::error_code unreadable; // leaves the path empty, and so the title
    return std::filesystem::read_symlink("/proc/self/exe", unreadable).string();
}

} // namespace

TQtTranslation::TQtTranslation() {
    if (translator_.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&translator_);
    }
}

TCaretBlinkTimeout::TCaretBlinkTimeout() : flashTime_(QApplication::cursorFlashTime()) {
    idle_.setSingleShot(true);
    idle_.setInterval(CaretBlinkTime);
    QObject::connect(&idle_, &QTimer::timeout, [] { QApplication::setCursorFlashTime(0); });
    QCoreApplication::instance()->installEventFilter(this);
    idle_.start();
}

void TCaretBlinkTimeout::SetTimeout(std::chrono::milliseconds timeout) {
    idle_.start(timeout);
}

bool TCaretBlinkTimeout::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
    case QEvent::Wheel:
        if (QApplication::cursorFlashTime() != flashTime_) {
            QApplication::setCursorFlashTime(flashTime_);
        }
        idle_.start();
        break;
    default:
        break;
    }
    return false; // only watches
}

// The title captions error boxes. It is not made Qt's display name, which
// Qt would append to every window caption that differs from it. It is known
// before Qt starts, which reads the same link for its file path.
TApplication::TApplication(std::string_view programName)
    : title_(TitleFromExecutablePath(ExecutablePath())) {
    peer_ = std::make_unique<TPeer>(programName, title_.empty());
}

TApplication::~TApplication() = default;

void TApplication::Initialize() {}

// Qt tries an installed family before its substitutes, so the family itself
// still wins where it is installed; asking the font database first would make
// it load every family.
void TApplication::SubstituteFont(std::string_view family,
                                  std::span<const std::string_view> substitutes) {
    QStringList families;
    for (const std::string_view substitute : substitutes) {
        families.append(ToQt(substitute));
    }
    QFont::insertSubstitutions(ToQt(family), families);
}

// Reading an image makes Qt look through its image format plug-ins, which
// takes longer than everything else the window needs before it shows; the
// icon is read once the event loop runs, and a task bar takes the change.
void TApplication::SetIcon(std::string_view resourceName) {
    QTimer::singleShot(0, [path = QStringLiteral(":/") + ToQt(resourceName)] {
        QApplication::setWindowIcon(QIcon(path));
    });
}

void TApplication::SetDesktopEntry(std::string_view name) {
    QGuiApplication::setDesktopFileName(ToQt(name));
}

int TApplication::Run() {
    if (TForm* form = MainForm()) {
        form->Show();
    }
    return QApplication::exec();
}

void TApplication::ProcessMessages() {
    QApplication::processEvents();
}

void TApplication::ShowException(std::string_view message) {
    QWidget* parent = MainForm() ? MainForm()->Peer().Window.get() : nullptr;
    // Qt wraps at a zero-width space without ending a bidirectional isolate,
    // as a line break would.
    const std::string text = ErrorBoxText(message);
    TErrorBoxDialog box(ToQt(title_), ToQt(BreakLongRuns(text, ZeroWidthSpace)), text, parent);
    box.exec();
}

} // namespace widgets
