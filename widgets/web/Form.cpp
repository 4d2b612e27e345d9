#include "widgets/Form.h"

#include "widgets/Application.h"
#include "widgets/web/Page.h"

#include <emscripten.h>

namespace widgets {

// A page has no screen position: the form is the page's panel, at the top
// left, and its caption is the page's title.
TForm::TForm(TApplication& application, const TFormDesign& design)
    : application_(application), peer_(std::make_unique<TPeer>()) {
    peer_->Panel = tessolva_page_form(this, design.ClientWidth, design.ClientHeight);
    SetCaption(design.Caption);
    SetFont(design.Font);
    CreateControls(design.Controls, design.ControlFont);
}

TForm::~TForm() = default;

void TForm::SetCaption(std::string_view caption) {
    SetText(peer_->Panel, caption);
}

std::string TForm::Caption() const {
    return Text(peer_->Panel);
}

// The panel keeps its size: the page scales it only to fit a narrow screen.
void TForm::SetClientSize(int, int) {}

void TForm::SetPosition(int, int) {}

void TForm::SetFont(const TFont& font) {
    peer_->Font = font;
}

TFont TForm::Font() const {
    return peer_->Font;
}

void TForm::Show() {
    tessolva_page_show(peer_->Panel);
    if (firstTabStop_) {
        firstTabStop_->SetFocus();
    }
    ShowDefaultButton();
}

} // namespace widgets

EMSCRIPTEN_KEEPALIVE void TessolvaEnterPressed(widgets::TForm* form) noexcept {
    try {
        if (widgets::TButton* button = form->ButtonForEnter()) {
            button->Click();
        }
    } catch (...) {
        form->Application().HandleCurrentException();
    }
}

EMSCRIPTEN_KEEPALIVE void TessolvaFocusMoved(widgets::TForm* form) noexcept {
    try {
        form->ShowDefaultButton();
    } catch (...) {
        form->Application().HandleCurrentException();
    }
}
