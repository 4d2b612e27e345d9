#pragma once

// The functions of Page.js, the page's side of the back end. Texts are
// UTF-8 with their length; a text handed back is in memory the caller frees.

#include "widgets/web/Peers.h"

#include <cstddef>

extern "C" {

// tabOrder is the control's place in the tab order, -1 for none.
widgets::TElement tessolva_page_form(widgets::TForm* form, int width, int height);
widgets::TElement tessolva_page_control(widgets::TElement panel, const char* kind,
                                        size_t kindLength, const char* name, size_t nameLength,
                                        int left, int top, int width, int height, int tabOrder,
                                        widgets::TControl* control);
void tessolva_page_set_text(widgets::TElement element, const char* text, size_t length);
char* tessolva_page_text(widgets::TElement element, size_t* length);
void tessolva_page_set_font(widgets::TElement element, const char* families, size_t length,
                            int pixels);
void tessolva_page_bounds(widgets::TElement element, int* bounds);
void tessolva_page_focus(widgets::TElement element);
int tessolva_page_focused(widgets::TElement element);
void tessolva_page_click(widgets::TElement element);
void tessolva_page_set_default(widgets::TElement button, int on);
void tessolva_page_name_by(widgets::TElement element, widgets::TElement label);
void tessolva_page_add_item(widgets::TElement list, const char* text, size_t length);
void tessolva_page_clear_items(widgets::TElement list);
int tessolva_page_item_count(widgets::TElement list);
char* tessolva_page_item_text(widgets::TElement list, int row, size_t* length);
int tessolva_page_item_index(widgets::TElement list);
void tessolva_page_show(widgets::TElement panel);
// The error box's button caption, in the language the browser is set to.
char* tessolva_page_ok_caption(size_t* length);
// copied is what Ctrl+C in the box copies.
void tessolva_page_error_box(const char* caption, size_t captionLength, const char* text,
                             size_t textLength, const char* button, size_t buttonLength,
                             const char* copied, size_t copiedLength);

// Called by the page for its events. They never throw.
void TessolvaButtonClicked(widgets::TButton* button) noexcept;
void TessolvaListChanged(widgets::TComboBox* list) noexcept;
void TessolvaEnterPressed(widgets::TForm* form) noexcept;
void TessolvaFocusMoved(widgets::TForm* form) noexcept;
}

namespace widgets {

inline void SetText(TElement element, std::string_view text) {
    tessolva_page_set_text(element, text.data(), text.size());
}

// Takes a text the page handed back.
std::string TakeText(char* text, size_t length);

inline std::string Text(TElement element) {
    size_t length = 0;
    char* text = tessolva_page_text(element, &length);
    return TakeText(text, length);
}

} // namespace widgets
