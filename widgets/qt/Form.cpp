#include "widgets/Form.h"

#include "widgets/Application.h"
#include "widgets/qt/Peers.h"

#include <QKeyEvent>
#include <QPalette>
#include <QScreen>
#include <QTimer>

namespace widgets {

namespace {

bool IsPlainEnter(const QKeyEvent& event) {
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers held =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return enter && held == Qt::NoModifier;
}

// The form's own window. Enter reaches it from any child that does not take
// it itself (edit boxes, the list, buttons): a focused button is pressed,
// otherwise the form's default button.
class TFormWindow : public QWidget {
public:
    explicit TFormWindow(TForm& form) : form_(form) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (IsPlainEnter(*event) && PressButtonForEnter()) {
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    bool PressButtonForEnter() {
        TButton* target = form_.ButtonForEnter();
        if (target) {
            target->Click();
        }
        return target != nullptr;
    }

    TForm& form_;
};

} // namespace

TForm::TForm(TApplication& application, const TFormDesign& design)
    : application_(application), peer_(std::make_unique<TPeer>()) {
    peer_->Window = std::make_unique<TFormWindow>(*this);
    QWidget& window = *peer_->Window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    // The children inherit this font as they are made, so each measures its
    // text once, in the font it shows it in; the fallback fonts the default
    // font would need for Chinese are never loaded.
    window.setFont(ToQt(design.ControlFont));
    CreateControls(design.Controls, design.ControlFont);
    SetCaption(design.Caption);
    // What X offers a task bar besides the caption: the window's icon name
    // (_NET_WM_ICON_NAME and WM_ICON_NAME) carries the application's title.
    window.setWindowIconText(ToQt(application.Title()));
    SetFont(design.Font);
    SetPosition(design.Left, design.Top);
    SetClientSize(design.ClientWidth, design.ClientHeight);
    QObject::connect(qApp, &QApplication::focusChanged, &window, [this](QWidget*, QWidget* now) {
        if (now && now->window() == peer_->Window.get()) {
            ShowDefaultButton();
        }
    });
}

TForm::~TForm() = default;

void TForm::SetCaption(std::string_view caption) {
    peer_->Window->setWindowTitle(ToQt(caption));
}

std::string TForm::Caption() const {
    return FromQt(peer_->Window->windowTitle());
}

void TForm::SetClientSize(int width, int height) {
    peer_->Window->resize(width, height);
}

// The position is in the desktop's own pixels, as on Windows: only the
// layout inside the window scales with the screen's pixel density.
void TForm::SetPosition(int left, int top) {
    QWidget& window = *peer_->Window;
    const qreal ratio = window.screen() ? window.screen()->devicePixelRatio() : 1.0;
    window.move(qRound(left / ratio), qRound(top / ratio));
}

void TForm::SetFont(const TFont& font) {
    peer_->Window->setFont(ToQt(font));
}

TFont TForm::Font() const {
    return FromQt(peer_->Window->font());
}

void TForm::Show() {
    peer_->Window->show();
    // Once the event loop runs, which is after the window has been mapped.
    QTimer::singleShot(0, peer_->Window.get(), [this] {
        for (const auto& control : controls_) {
            FitPendingSize(control->Peer());
        }
    });
    if (firstTabStop_) {
        firstTabStop_->SetFocus();
    }
    ShowDefaultButton();
}

} // namespace widgets
