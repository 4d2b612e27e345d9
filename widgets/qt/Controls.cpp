#include "widgets/Controls.h"

#include "widgets/Application.h"
#include "widgets/BitmapStrikes.h"
#include "widgets/qt/Peers.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QStringList>
#include <QValidator>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

namespace widgets {

namespace {

template <class TWidget> TWidget& Native(const TControl& control) {
    return *static_cast<TWidget*>(control.Peer().Widget);
}

template <class TWidget>
std::unique_ptr<TControl::TPeer> MakePeer(TForm& owner, const TLayoutRow& row) {
    auto* widget = new TWidget(owner.Peer().Window.get()); // the window owns it
    widget->setObjectName(ToQt(row.Name));
    widget->setGeometry(row.Bounds.Left, row.Bounds.Top, row.Bounds.Width, row.Bounds.Height);
    if (row.TabOrder < 0) {
        widget->setFocusPolicy(Qt::NoFocus);
    }
    return std::make_unique<TControl::TPeer>(TControl::TPeer{widget});
}

// A one-line box takes a pasted or dropped text up to its first line end, as
// a Win32 edit box does, so that a cell copied from a spreadsheet brings no
// line break along. Every insertion (keys, the context menu, the middle
// button, a drop) is validated with the caret just after what came in; the
// box itself never holds a line end, so the first one before the caret is
// the inserted text's. The program's own texts are set without validation.
class TFirstLineOnly : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& caret) const override {
        const QStringView before = QStringView(input).left(caret);
        const auto lineEnd = std::find_if(before.begin(), before.end(),
                                          [](QChar c) { return c == u'\n' || c == u'\r'; });
        if (lineEnd != before.end()) {
            const auto end = static_cast<int>(lineEnd - before.begin());
            input = input.left(end) + input.mid(caret);
            caret = end;
        }
        return Acceptable;
    }
};

// Enter is the form's to route, with or without the default look: a default
// QPushButton would press itself at Enter with Shift, Ctrl or Alt held too.
class TPushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->ignore();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// The list the form makes; a plain QComboBox elsewhere keeps Qt's own interface.
class TNamedComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
};

// On Linux Qt names a combo box after its current row, and after its label
// only while no row is chosen; a screen reader would then announce the kind
// chosen instead of "选择穿戴条件:". This interface keeps the label's caption
// as the name, whatever the row, and gives the row as the value. The rest is
// what Qt's own combo box interface offers: the open list as its one child,
// and an action that opens it.
class TNamedComboBoxAccessible : public QAccessibleWidget {
public:
    explicit TNamedComboBoxAccessible(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return Combo().currentText();
        }
        return QAccessibleWidget::text(kind); // the name: the label whose buddy it is
    }

    int childCount() const override { return 1; }

    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(Combo().view()) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == Combo().view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            Combo().showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    QComboBox& Combo() const { return *static_cast<QComboBox*>(widget()); }
};

// Qt asks the factories for each class of the object, most derived first;
// TNamedComboBox has no meta-object of its own, so it comes as "QComboBox".
QAccessibleInterface* NamedComboBoxAccessible(const QString& className, QObject* object) {
    auto* combo = dynamic_cast<TNamedComboBox*>(object);
    if (className != u"QComboBox" || !combo) {
        return nullptr;
    }
    return new TNamedComboBoxAccessible(combo); // Qt's accessibility cache owns it
}

bool HasBitmapStrike(const QFont& font, int pixels) {
    const QByteArray table = QRawFont::fromFont(font).fontTable("EBLC");
    return widgets::HasBitmapStrike(std::span(reinterpret_cast<const uint8_t*>(table.constData()),
                                              static_cast<size_t>(table.size())),
                                    pixels);
}

} // namespace

// Smoothing the outlines at those sizes greys the thin strokes away: a "$"
// reads as "S". Without smoothing, FreeType takes the face's bitmaps.
QFont ToQt(const TFont& font) {
    QFont qfont(ToQt(font.Name));
    qfont.setPixelSize(font.PixelHeight);
    const int devicePixels = qRound(font.PixelHeight * qApp->devicePixelRatio());
    if (HasBitmapStrike(qfont, devicePixels)) {
        qfont.setStyleStrategy(QFont::NoAntialias);
    }
    return qfont;
}

TControl::TControl(TForm& owner, std::string_view name, std::unique_ptr<TPeer> peer)
    : owner_(owner), name_(name), peer_(std::move(peer)) {}

TControl::~TControl() = default;

void FitPendingSize(TControl::TPeer& peer) {
    if (peer.SizePending) {
        peer.SizePending = false;
        peer.Widget->adjustSize();
    }
}

TBounds TControl::BoundsRect() const {
    FitPendingSize(*peer_);
    const QRect r = peer_->Widget->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

TFont TControl::Font() const {
    return FromQt(peer_->Widget->font());
}

void TControl::SetFont(const TFont& font) {
    peer_->Widget->setFont(ToQt(font));
    FitToContent();
}

bool TControl::Focused() const {
    return peer_->Widget->hasFocus();
}

void TControl::SetFocus() {
    peer_->Widget->setFocus(Qt::OtherFocusReason);
}

TLabel::TLabel(TForm& owner, const TLayoutRow& row)
    : TControl(owner, row.Name, MakePeer<QLabel>(owner, row)) {
    Native<QLabel>(*this).setTextFormat(Qt::PlainText);
    Native<QLabel>(*this).setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetCaption(row.Text);
}

std::string TLabel::Caption() const {
    return FromQt(Native<QLabel>(*this).text());
}

void TLabel::SetCaption(std::string_view caption) {
    Native<QLabel>(*this).setText(ToQt(caption));
    FitToContent();
}

// Measuring a caption loads the font database and lays the Chinese text out,
// which would hold the window back before it can show. Until it shows, a
// label keeps the size the layout gave it, measured for its first caption,
// and it fits once the window is up, or as soon as its size is asked for.
void TLabel::FitToContent() {
    Peer().SizePending = true;
    if (Native<QLabel>(*this).window()->isVisible()) {
        FitPendingSize(Peer());
    }
}

// A screen reader names a widget after the label whose buddy it is.
void TLabel::SetNamedControl(TControl& control) {
    Native<QLabel>(*this).setBuddy(control.Peer().Widget);
}

TEdit::TEdit(TForm& owner, const TLayoutRow& row)
    : TControl(owner, row.Name, MakePeer<QLineEdit>(owner, row)) {
    // QLineEdit stops at 32,767 characters unless told otherwise.
    auto& box = Native<QLineEdit>(*this);
    box.setMaxLength(std::numeric_limits<int>::max());
    box.setValidator(new TFirstLineOnly(&box)); // the box owns it
    SetText(row.Text);
}

std::string TEdit::Text() const {
    return FromQt(Native<QLineEdit>(*this).text());
}

void TEdit::SetText(std::string_view text) {
    Native<QLineEdit>(*this).setText(ToQt(text));
}

TButton::TButton(TForm& owner, const TLayoutRow& row)
    : TControl(owner, row.Name, MakePeer<TPushButton>(owner, row)), default_(row.Default) {
    auto& button = Native<QPushButton>(*this);
    button.setText(ToQt(row.Text));
    // The form routes Enter itself and gives the default look; Qt's own
    // default buttons work in dialogs only.
    button.setAutoDefault(false);
    QObject::connect(&button, &QPushButton::clicked,
                     [this] { Owner().Application().RunHandler(OnClick); });
}

std::string TButton::Caption() const {
    return FromQt(Native<QPushButton>(*this).text());
}

void TButton::Click() {
    Native<QPushButton>(*this).click();
}

void TButton::SetDefaultLook(bool on) {
    Native<QPushButton>(*this).setDefault(on);
}

TComboBox::TComboBox(TForm& owner, const TLayoutRow& row)
    : TControl(owner, row.Name, MakePeer<TNamedComboBox>(owner, row)) {
    [[maybe_unused]] static const bool factoryInstalled = [] {
        QAccessible::installFactory(NamedComboBoxAccessible);
        return true;
    }();
    auto& combo = Native<QComboBox>(*this);
    combo.setEditable(false);
    // activated is the user's pick only; filling or setting the index never raises it.
    QObject::connect(&combo, &QComboBox::activated,
                     [this] { Owner().Application().RunHandler(OnChange); });
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
    auto& combo = Native<QComboBox>(*this);
    combo.clear();
    for (const std::string& item : items) {
        combo.addItem(ToQt(item));
    }
    combo.setCurrentIndex(-1); // QComboBox selects its first row when filled
    // The open list shows every row at once, as on Windows.
    combo.setMaxVisibleItems(std::max(1, combo.count()));
}

std::vector<std::string> TComboBox::Items() const {
    const auto& combo = Native<QComboBox>(*this);
    std::vector<std::string> items;
    for (int i = 0; i < combo.count(); ++i) {
        items.push_back(FromQt(combo.itemText(i)));
    }
    return items;
}

int TComboBox::ItemIndex() const {
    return Native<QComboBox>(*this).currentIndex();
}

} // namespace widgets
