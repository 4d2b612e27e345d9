// The floor for the calculator's window in Qt: the same twelve controls with
// the same geometry, fonts, texts and list rows, written straight against Qt
// with nothing between. The start-up benchmark measures Tessolva against it.

#include "core/RequirementKinds.h"
#include "ui/Layout.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

// The length is passed on because a string_view need not end in a null character.
QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The size is in pixels, not points, so the text keeps its proportion to the fixed pixel geometry
// whatever the screen's DPI.
QFont LayoutFont(int pixels) {
    QFont font(ToQt(ui::LayoutFontFamily));
    font.setPixelSize(pixels);
    return font;
}

// Each control is made as a child of the window, which owns it and deletes it; the caller only
// places it and sets its font.
QWidget* MakeControl(const widgets::TLayoutRow& row, QWidget& window) {
    switch (row.Kind) {
    case widgets::TControlKind::Label:
        return new QLabel(ToQt(row.Text), &window);
    case widgets::TControlKind::Edit:
        return new QLineEdit(ToQt(row.Text), &window);
    case widgets::TControlKind::Button:
        return new QPushButton(ToQt(row.Text), &window);
    case widgets::TControlKind::ComboBox: {
        auto* list = new QComboBox(&window);
        for (const core::TRequirementKind& kind : core::RequirementKinds) {
            list->addItem(ToQt(kind.ListText));
        }
        // Qt selects the first row when it is added to an empty list; -1 takes that back, so the
        // list starts with nothing chosen.
        list->setCurrentIndex(-1);
        return list;
    }
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QStringList substitutes;
    for (const std::string_view substitute : ui::LayoutFontSubstitutes) {
        substitutes.append(ToQt(substitute));
    }
    // Registered before the first font is made, so that every lookup of the layout's family can
    // fall back on the substitutes where that family is not installed.
    QFont::insertSubstitutions(ToQt(ui::LayoutFontFamily), substitutes);

    QWidget window;
    window.setWindowTitle(ToQt(ui::ProgramName));
    window.setFont(LayoutFont(ui::FormFontPixels));
    const QFont controlFont = LayoutFont(ui::ControlFontPixels);
    for (const widgets::TLayoutRow& row : ui::Layout) {
        // The controls are made before the window is shown, so they appear along with it; a child
        // added later would need its own show().
        QWidget* control = MakeControl(row, window);
        control->setGeometry(row.Bounds.Left, row.Bounds.Top, row.Bounds.Width, row.Bounds.Height);
        control->setFont(controlFont);
    }
    window.move(ui::Left, ui::Top);
    // resize() sets the size without the frame, which is what the client width and height stand
    // for, so no frame has to be added here.
    window.resize(ui::ClientWidth, ui::ClientHeight);
    window.show();
    return QApplication::exec();
}
