#pragma once

// Drives the real calculator form as a person would, on whichever back end
// the test is built for: keys and clicks go through the toolkit's own input
// path, and an error box that opens is read and closed with OK.

#include "ui/Main.h"
#include "widgets/Controls.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tests {

enum class TKey { Enter, Escape, Tab, Down, Up, Home, End, PageUp, PageDown };

struct TModifiers {
    bool Shift = false;
    bool Control = false;
    bool Alt = false;
};

struct TExtent {
    int Width = 0;
    int Height = 0;

    bool operator==(const TExtent&) const = default;
};

struct TErrorBox {
    std::string Caption;
    // The box's text as it holds it, but for the breaks the back end gave
    // long runs to wrap at (WithoutWrapBreaks).
    std::string Text;
    bool ErrorIcon = false;
    std::vector<std::string> Buttons;
    bool PlainText = false;    // shown as it stands, never read as markup
    bool LeftToRight = false;  // the sentence is laid out as a left-to-right paragraph
    bool TextFits = false;     // the whole text, wrapped, lies inside its part of the box
    bool InsideScreen = false; // the whole box lies on the screen
    // What Ctrl+C in the box put on the clipboard, line ends as "\n"; set
    // when the driver was asked to press it (CopyErrorBoxesWithCtrlC).
    std::optional<std::string> Copied = std::nullopt;
    // The face the text is drawn in and how many of its characters it has no
    // glyph for, where the toolkit draws from that face alone (Win32; Qt
    // takes a missing glyph from another font).
    std::string Face = {};
    size_t MissingGlyphs = 0;
};

// A box's text without the breaks a back end inserts so that a long run
// wraps: zero-width spaces (Qt) or line breaks (Win32). A message holds
// neither of its own: a line break in a user's text is shown as an escape.
std::string WithoutWrapBreaks(std::string_view text);

// Whether a face is the Song face the layout is measured in, or one of its substitutes.
bool IsLayoutFace(const std::string& face);

// The form's client area as the screen shows it, in the screen's pixels.
struct TScreenshot {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels; // 0xRRGGBB, row by row from the top

    uint32_t At(int x, int y) const {
        return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
    }
    // The shades inside a control's bounds, its border left out.
    std::set<uint32_t> ColoursInside(widgets::TBounds bounds) const;
};

// Writes the screenshot as a BMP file named name in the folder that
// TESSOLVA_SCREENSHOTS names, if it names one: for a person to look at.
void KeepScreenshot(const TScreenshot& screenshot, std::string_view name);

class TFormDriver {
public:
    virtual ~TFormDriver() = default;

    ui::TForm1& Form() { return *form_; }
    widgets::TApplication& Application() { return form_->Application(); }

    // Focuses the box with the mouse, selects all and types text in its place.
    virtual void Type(widgets::TEdit& edit, std::string_view text) = 0;
    // Focuses the box, selects all and pastes text from the clipboard.
    virtual void Paste(widgets::TEdit& edit, std::string_view text) = 0;
    // A key pressed and released while the focus is where it is.
    virtual void Press(TKey key, TModifiers modifiers = {}) = 0;
    virtual void Click(widgets::TButton& button) = 0;
    // Opens the list with the mouse and clicks the row.
    virtual void PickWithMouse(int row) = 0;
    // Focuses the closed list and steps with the arrow keys to the row.
    virtual void PickWithKeyboard(int row) = 0;
    virtual void ResizeClient(int width, int height) = 0;
    // A mouse click in the middle of a control, as a person makes it.
    virtual void ClickControl(widgets::TControl& control) = 0;
    // Opens the list with the mouse and rests the pointer on a row, unclicked.
    virtual void HoverRow(int row) = 0;
    // No input: the application handles what is waiting, as its event loop
    // would between two of the user's actions.
    virtual void HandleWaitingEvents() = 0;
    // Error boxes are closed with OK clicked, or with Enter pressed.
    void CloseErrorBoxesWithEnter(bool withEnter) { closeBoxesWithEnter_ = withEnter; }
    // Ctrl+C is pressed in each error box before it is closed.
    void CopyErrorBoxesWithCtrlC(bool copy) { copyBoxes_ = copy; }

    // The name of the focused control, or "" when none of the form's has it.
    virtual std::string FocusedName() = 0;
    // The error box shown during the last action, if any; it has been closed.
    std::optional<TErrorBox> TakeErrorBox() { return std::exchange(lastBox_, std::nullopt); }
    // Client area of the form and its outer frame's position, in layout pixels.
    virtual widgets::TBounds ClientBounds() = 0;
    // How large text is drawn in font, by the toolkit's own measure, in layout pixels.
    virtual TExtent TextExtent(const widgets::TFont& font, std::string_view text) = 0;
    virtual bool FormVisible() = 0;
    virtual TScreenshot Screenshot() = 0;
    // Where the control lies in a screenshot, in the screen's pixels.
    virtual widgets::TBounds PixelBounds(widgets::TControl& control) = 0;
    // The name a screen reader gives the control (AT-SPI's through Qt's
    // accessibility interface, MSAA's on Windows).
    virtual std::string AccessibleName(widgets::TControl& control) = 0;
    // Whether the button carries the default button's look: the state a
    // screen reader reads (Qt's accessible "default"), or the style the
    // system draws the button by (BS_DEFPUSHBUTTON on Win32).
    virtual bool LooksDefault(widgets::TButton& button) = 0;
    // Whether the platform names a drop-down list after its label at all.
    virtual bool NamesListsAfterLabels() = 0;
    // The Windows build running in Wine, whose fonts and controls differ
    // from Windows' in ways some tests must know.
    virtual bool UnderWine() = 0;

protected:
    // A fresh form in the process's one application object, initialised as
    // the program does it; the back end's driver shows it.
    TFormDriver();

    std::unique_ptr<ui::TForm1> form_;
    std::optional<TErrorBox> lastBox_; // seen by the action running now
    bool closeBoxesWithEnter_ = false;
    bool copyBoxes_ = false;
};

// Starts the application and shows a fresh form, ready for input.
std::unique_ptr<TFormDriver> StartForm();

} // namespace tests
