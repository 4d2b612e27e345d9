/*
 * Each method here forwards to a function of the page through the control's element handle, so
 * captions, texts, items, bounds and focus are read back from the page at each call; of what is
 * set here, only the font is kept in C++. A constructor first makes the page's element, with its
 * text, and hands it to TControl as the peer. Events travel the other way: the two exported
 * functions at the end receive a control's address and run its handler through the owner's
 * application.
 */
#include "widgets/Controls.h"

#include "widgets/Application.h"
#include "widgets/web/Page.h"

#include <cstdlib>
#include <emscripten.h>

namespace widgets {

namespace {

// The page knows a kind by this name, which is also its element's class.
std::string_view ElementKind(TControlKind kind) {
    switch (kind) {
    case TControlKind::Label:
        return "label";
    case TControlKind::Edit:
        return "edit";
    case TControlKind::Button:
        return "button";
    case TControlKind::ComboBox:
        return "combobox";
    }
    // Reached only by a value outside the four kinds, which gives an empty name.
    return {};
}

// The page's element for a control, which its events name by the control's
// address; none arrives before the constructor has run.
std::unique_ptr<TControl::TPeer> MakePeer(TForm& owner, const TLayoutRow& row, TControl& control) {
    const TBounds& b = row.Bounds;
    auto peer = std::make_unique<TControl::TPeer>();
    const std::string_view kind = ElementKind(row.Kind);
    // The base constructor is still waiting for this peer, so control serves only as an address
    // here: nothing may be called on it yet.
    peer->Element = tessolva_page_control(owner.Peer().Panel, kind.data(), kind.size(),
                                          row.Name.data(), row.Name.size(), b.Left, b.Top, b.Width,
                                          b.Height, row.TabOrder, &control);
    SetText(peer->Element, row.Text);
    return peer;
}

} // namespace

// The copy is made before the memory is freed, and by length, so a NUL inside survives: "a\0b"
// with length 3 stays three characters. The pointer is dead afterwards.
std::string TakeText(char* text, size_t length) {
    std::string taken(text, length);
    std::free(text);
    return taken;
}

TControl::TControl(TForm& owner, std::string_view name, std::unique_ptr<TPeer> peer)
    : owner_(owner), name_(name), peer_(std::move(peer)) {}

TControl::~TControl() = default;

TBounds TControl::BoundsRect() const {
    // The page writes four numbers, in the order of TBounds' fields.
    int bounds[4] = {};
    tessolva_page_bounds(peer_->Element, bounds);
    return {bounds[0], bounds[1], bounds[2], bounds[3]};
}

TFont TControl::Font() const {
    return peer_->Font;
}

// The page gets a family list: "Arial" without substitutes is sent as "Arial", serif in CSS
// quotes. FitToContent comes last, so that any fitting sees the new font.
void TControl::SetFont(const TFont& font) {
    peer_->Font = font;
    const std::string families = owner_.Application().Peer().FontFamilies(font.Name);
    tessolva_page_set_font(peer_->Element, families.data(), families.size(), font.PixelHeight);
    FitToContent();
}

bool TControl::Focused() const {
    return tessolva_page_focused(peer_->Element) != 0;
}

void TControl::SetFocus() {
    tessolva_page_focus(peer_->Element);
}

TLabel::TLabel(TForm& owner, const TLayoutRow& row)
    : TControl(owner, row.Name, MakePeer(owner, row, *this)) {}

std::string TLabel::Caption() const {
    return Text(Peer().Element);
}

void TLabel::SetCaption(std::string_view caption) {
    SetText(Peer().Element, caption);
}

// The page lays a label out at its caption's size.
void TLabel::FitToContent() {}

void TLabel::SetNamedControl(TControl& control) {
    // The order matters: first the element that receives the name, then this label's.
    tessolva_page_name_by(control.Peer().Element, Peer().Element);
}

TEdit::TEdit(TForm& owner, const TLayoutRow& row)
    : TControl(owner, row.Name, MakePeer(owner, row, *this)) {}

std::string TEdit::Text() const {
    // Qualified because the member Text hides the free function of that name.
    return widgets::Text(Peer().Element);
}

void TEdit::SetText(std::string_view text) {
    widgets::SetText(Peer().Element, text);
}

TButton::TButton(TForm& owner, const TLayoutRow& row)
    : TControl(owner, row.Name, MakePeer(owner, row, *this)), default_(row.Default) {}

std::string TButton::Caption() const {
    return widgets::Text(Peer().Element);
}

// A click as the page delivers it, which runs OnClick.
void TButton::Click() {
    tessolva_page_click(Peer().Element);
}

void TButton::SetDefaultLook(bool on) {
    tessolva_page_set_default(Peer().Element, on ? 1 : 0);
}

TComboBox::TComboBox(TForm& owner, const TLayoutRow& row)
    : TControl(owner, row.Name, MakePeer(owner, row, *this)) {}

void TComboBox::SetItems(const std::vector<std::string>& items) {
    // Cleared first, so the new items replace the old ones; an empty vector leaves an empty list.
    tessolva_page_clear_items(Peer().Element);
    for (const std::string& item : items) {
        tessolva_page_add_item(Peer().Element, item.data(), item.size());
    }
}

std::vector<std::string> TComboBox::Items() const {
    std::vector<std::string> items;
    const int count = tessolva_page_item_count(Peer().Element);
    for (int row = 0; row < count; ++row) {
        size_t length = 0;
        char* text = tessolva_page_item_text(Peer().Element, row, &length);
        // Each item's text is a separate allocation of the page, which TakeText frees.
        items.push_back(TakeText(text, length));
    }
    return items;
}

int TComboBox::ItemIndex() const {
    return tessolva_page_item_index(Peer().Element);
}

} // namespace widgets

// The address is the one MakePeer gave as a TControl, so TControl must stay at the start of
// TButton, and likewise of TComboBox below. An exception leaving a noexcept function ends the
// program.
EMSCRIPTEN_KEEPALIVE void TessolvaButtonClicked(widgets::TButton* button) noexcept {
    button->Owner().Application().RunHandler(button->OnClick);
}

EMSCRIPTEN_KEEPALIVE void TessolvaListChanged(widgets::TComboBox* list) noexcept {
    list->Owner().Application().RunHandler(list->OnChange);
}
