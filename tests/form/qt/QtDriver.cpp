#include "tests/form/FormDriver.h"
#include "widgets/qt/Peers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <limits>
#include <stdexcept>

namespace tests {

namespace {

Qt::Key QtKey(TKey key) {
    switch (key) {
    case TKey::Enter:
        return Qt::Key_Return;
    case TKey::Escape:
        return Qt::Key_Escape;
    case TKey::Tab:
        return Qt::Key_Tab;
    case TKey::Down:
        return Qt::Key_Down;
    case TKey::Up:
        return Qt::Key_Up;
    case TKey::Home:
        return Qt::Key_Home;
    case TKey::End:
        return Qt::Key_End;
    case TKey::PageUp:
        return Qt::Key_PageUp;
    case TKey::PageDown:
        return Qt::Key_PageDown;
    }
    throw std::logic_error("unknown key");
}

Qt::KeyboardModifiers QtModifiers(TModifiers modifiers) {
    Qt::KeyboardModifiers held;
    held.setFlag(Qt::ShiftModifier, modifiers.Shift);
    held.setFlag(Qt::ControlModifier, modifiers.Control);
    held.setFlag(Qt::AltModifier, modifiers.Alt);
    return held;
}

QtMessageHandler previousMessageHandler = nullptr;

// The offscreen platform warns at every window it shows that it cannot raise
// it or grab the keyboard; thousands of those lines would bury a failure.
void DropOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("This plugin does not support"))) {
        return;
    }
    previousMessageHandler(type, context, text);
}

class TQtDriver : public TFormDriver {
public:
    TQtDriver() {
        if (!previousMessageHandler) {
            previousMessageHandler = qInstallMessageHandler(DropOffscreenNotices);
        }
        // The open list ignores a release within the double-click interval
        // of the click that opened it; a short interval keeps picks quick.
        QApplication::setDoubleClickInterval(20);
        form_->Show();
        Window().activateWindow();
        if (!QTest::qWaitForWindowActive(&Window())) {
            throw std::runtime_error("the form never became active");
        }
    }

    void Type(widgets::TEdit& edit, std::string_view text) override {
        Act([&] {
            QWidget* box = edit.Peer().Widget;
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Delete);
            TypeCharacters(*box, widgets::ToQt(text));
        });
    }

    void Paste(widgets::TEdit& edit, std::string_view text) override {
        Act([&] {
            QGuiApplication::clipboard()->setText(widgets::ToQt(text));
            QWidget* box = edit.Peer().Widget;
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        });
    }

    void Press(TKey key, TModifiers modifiers) override {
        Act([&] {
            QWidget* target = QApplication::focusWidget();
            QTest::keyClick(target ? target : &Window(), QtKey(key), QtModifiers(modifiers));
        });
    }

    void Click(widgets::TButton& button) override {
        Act([&] { QTest::mouseClick(button.Peer().Widget, Qt::LeftButton); });
    }

    void PickWithMouse(int row) override {
        auto& combo = *static_cast<QComboBox*>(form_->ComboBox1.Peer().Widget);
        Act([&] {
            const QPoint point = OpenListOver(combo, row);
            QTest::mouseClick(combo.view()->viewport(), Qt::LeftButton, {}, point);
        });
        if (combo.view()->window()->isVisible()) {
            throw std::runtime_error("the open list did not take the click on a row");
        }
    }

    // The list gets the focus as from the keyboard: Tab from the box before it.
    void PickWithKeyboard(int row) override {
        if (!form_->ComboBox1.Focused()) {
            ClickControl(form_->Edit3);
            Press(TKey::Tab, {});
        }
        for (int step = 0; step < 100 && form_->ComboBox1.ItemIndex() != row; ++step) {
            if (!form_->ComboBox1.Focused()) {
                throw std::runtime_error("the list lost the focus");
            }
            Press(form_->ComboBox1.ItemIndex() < row ? TKey::Down : TKey::Up, {});
        }
    }

    void ClickControl(widgets::TControl& control) override {
        Act([&] { QTest::mouseClick(control.Peer().Widget, Qt::LeftButton); });
    }

    void HoverRow(int row) override {
        auto& combo = *static_cast<QComboBox*>(form_->ComboBox1.Peer().Widget);
        Act([&] { QTest::mouseMove(combo.view()->viewport(), OpenListOver(combo, row)); });
    }

    void HandleWaitingEvents() override {
        Act([] {});
    }

    void ResizeClient(int width, int height) override {
        Window().resize(width, height);
        QTest::qWait(20);
    }

    std::string FocusedName() override {
        QWidget* focused = QApplication::focusWidget();
        return focused && focused->window() == &Window() ? widgets::FromQt(focused->objectName())
                                                         : std::string();
    }

    // The frame's position in the screen's pixels; the client size in layout pixels.
    widgets::TBounds ClientBounds() override {
        const qreal ratio = Window().screen()->devicePixelRatio();
        return {qRound(Window().x() * ratio), qRound(Window().y() * ratio), Window().width(),
                Window().height()};
    }

    bool FormVisible() override { return Window().isVisible(); }

    // What the window's backing store holds, painted by every widget in it.
    // Qt 6.4's offscreen screen grabs no more of a scaled window than its
    // size in logical pixels, so the window draws itself as it does there.
    TScreenshot Screenshot() override {
        QApplication::processEvents();
        const QImage image = Window().grab().toImage().convertToFormat(QImage::Format_RGB32);
        TScreenshot shot{image.width(), image.height(), {}};
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                shot.Pixels.push_back(line[x] & 0xFFFFFF);
            }
        }
        return shot;
    }

    widgets::TBounds PixelBounds(widgets::TControl& control) override {
        const qreal ratio = Window().devicePixelRatioF();
        const QRect r = control.Peer().Widget->geometry();
        const int left = qRound(r.left() * ratio);
        const int top = qRound(r.top() * ratio);
        return {left, top, qRound((r.left() + r.width()) * ratio) - left,
                qRound((r.top() + r.height()) * ratio) - top};
    }

    std::string AccessibleName(widgets::TControl& control) override {
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(control.Peer().Widget);
        return accessible ? widgets::FromQt(accessible->text(QAccessible::Name)) : std::string();
    }

    bool LooksDefault(widgets::TButton& button) override {
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(button.Peer().Widget);
        return accessible && accessible->state().defaultButton;
    }

    bool NamesListsAfterLabels() override { return true; }
    bool UnderWine() override { return false; }

    TExtent TextExtent(const widgets::TFont& font, std::string_view text) override {
        QFont qfont(widgets::ToQt(font.Name));
        qfont.setPixelSize(font.PixelHeight);
        const QSize size = QFontMetrics(qfont).size(Qt::TextSingleLine, widgets::ToQt(text));
        return {size.width(), size.height()};
    }

private:
    QWidget& Window() { return *form_->Peer().Window; }

    // Opens the list with a click and returns where the row lies in it.
    static QPoint OpenListOver(QComboBox& combo, int row) {
        QTest::mouseClick(&combo, Qt::LeftButton);
        QAbstractItemView& list = *combo.view();
        if (!QTest::qWaitForWindowExposed(list.window())) {
            throw std::runtime_error("the list did not open");
        }
        // The open list ignores a release until a timer of the double-click
        // interval has fired. qWait can return, on a busy machine, with that
        // timer due but not yet run, so run what is due before going on.
        QTest::qWait(QApplication::doubleClickInterval() + 10);
        QApplication::processEvents();
        const QModelIndex index = combo.model()->index(row, 0);
        list.scrollTo(index);
        return list.visualRect(index).center();
    }

    // ASCII as key strokes; anything else arrives as an input method commits it.
    static void TypeCharacters(QWidget& box, const QString& text) {
        qsizetype start = 0;
        while (start < text.size()) {
            if (text[start].unicode() < 0x80) {
                QTest::keyClick(&box, text[start].toLatin1());
                ++start;
                continue;
            }
            qsizetype end = start;
            while (end < text.size() && text[end].unicode() >= 0x80) {
                ++end;
            }
            QInputMethodEvent commit;
            commit.setCommitString(text.mid(start, end - start));
            QApplication::sendEvent(&box, &commit);
            start = end;
        }
    }

    // Runs a user action; an error box it opens is read and closed with OK
    // from inside the box's own event loop.
    template <class TAction> void Act(TAction action) {
        lastBox_.reset();
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [this] { CloseErrorBox(); });
        watcher.start(5);
        action();
        QApplication::processEvents();
        // The offscreen platform has no window manager to give the form the
        // keyboard back after an error box; do what one would.
        if (!Window().isActiveWindow()) {
            Window().activateWindow();
            if (!QTest::qWaitForWindowActive(&Window())) {
                throw std::runtime_error("the form did not become active again");
            }
        }
    }

    // How the message box's label lays its text out, as QLabel does: plain
    // text, one direction for the paragraph, wrapped at word boundaries
    // within the label.
    static void ReadTextLayout(const QMessageBox& box, const QLabel& label, TErrorBox& seen) {
        const QString text = label.text();
        seen.PlainText = label.textFormat() == Qt::PlainText ||
                         (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
        // A label with selectable text lays it out in a text document, whose
        // blocks take their direction from their first strong character, isolates
        // or not; a plain label from the text's first strong character outside them.
        QTextDocument document;
        document.setPlainText(text);
        seen.LeftToRight =
            !text.isRightToLeft() && document.begin().textDirection() == Qt::LeftToRight;
        const QRect room = label.contentsRect();
        const QRect needed = label.fontMetrics().boundingRect(
            QRect(0, 0, room.width(), std::numeric_limits<int>::max() / 2),
            Qt::TextWordWrap | Qt::AlignLeft, text);
        seen.TextFits = needed.width() <= room.width() && needed.height() <= room.height();
        seen.InsideScreen = box.screen()->geometry().contains(box.frameGeometry());
    }

    void CloseErrorBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            return;
        }
        TErrorBox seen{widgets::FromQt(box->windowTitle()),
                       WithoutWrapBreaks(widgets::FromQt(box->text())),
                       box->icon() == QMessageBox::Critical,
                       {}};
        for (QAbstractButton* button : box->buttons()) {
            seen.Buttons.push_back(widgets::FromQt(button->text()));
        }
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            ReadTextLayout(*box, *label, seen);
        }
        if (copyBoxes_) {
            QGuiApplication::clipboard()->clear();
            // To the box's focused button, which leaves the key to the box.
            QWidget* focused = box->focusWidget();
            QTest::keyClick(focused ? focused : box, Qt::Key_C, Qt::ControlModifier);
            seen.Copied = widgets::FromQt(QGuiApplication::clipboard()->text());
        }
        lastBox_ = seen;
        if (closeBoxesWithEnter_) {
            // To the box, which has the keyboard once it shows; the offscreen
            // platform may not have moved the focus into it yet.
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            box->button(QMessageBox::Ok)->click();
        }
    }
};

} // namespace

std::unique_ptr<TFormDriver> StartForm() {
    return std::make_unique<TQtDriver>();
}

} // namespace tests
