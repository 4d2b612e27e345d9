#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What a back end provides. A back end is a folder of widgets/ (qt/,
// win32/, web/), chosen by the build's TESSOLVA_WIDGETS_BACKEND; its files
// have the same names in each:
// - Peers.h: TControl::TPeer, TForm::TPeer and TApplication::TPeer, the
//   native side of each neutral class, shared with the back end's test driver;
// - Controls.cpp: TControl and the four controls over native ones, each
//   event run through TApplication::RunHandler, and a button's default look;
// - Form.cpp: TForm's window made whole from its TFormDesign, the form's
//   Enter rule (ButtonForEnter on plain Enter), ShowDefaultButton whenever
//   the focus moves, Tab within the form, Show;
// - Application.cpp: the toolkit's start, the title, font substitutes, the
//   event loop, and ShowException's modal error box (caption, error icon,
//   the text as plain text, one OK);
// - CMakeLists.txt: adds these to TessolvaWidgets and links the toolkit.
// The program's entry for it is in app/<back end>/, the driver of its form
// tests in tests/form/<back end>/.

namespace widgets {

class TForm;

// A rectangle in layout pixels (96 per inch), relative to the form's client area.
struct TBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const TBounds&) const = default;
};

// Character height in pixels; "Name" is the family as the layout names it.
struct TFont {
    std::string Name;
    int PixelHeight = 0;

    bool operator==(const TFont&) const = default;
};

using TNotifyEvent = std::function<void()>;

enum class TControlKind { Label, Edit, Button, ComboBox };

// One row of a form's stored layout. TabOrder is -1 for controls the
// keyboard never reaches.
struct TLayoutRow {
    TControlKind Kind = TControlKind::Label;
    std::string_view Name;
    TBounds Bounds;
    std::string_view Text;
    int TabOrder = -1;
    bool Default = false;
    // For a label: the control it names, which a screen reader calls by the
    // label's caption.
    std::string_view Names = {};
};

// Common to every control. The native side lives in TPeer, which each back
// end defines for itself.
class TControl {
public:
    struct TPeer;

    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const { return name_; }
    TForm& Owner() const { return owner_; }
    TPeer& Peer() const { return *peer_; }

    TBounds BoundsRect() const;
    TFont Font() const;
    void SetFont(const TFont& font);
    bool Focused() const;
    void SetFocus();

protected:
    TControl(TForm& owner, std::string_view name, std::unique_ptr<TPeer> peer);

    // Sizes the control after its font or text changed. Most keep the size
    // the layout gave them; a label fits its caption.
    virtual void FitToContent() {}

private:
    TForm& owner_;
    std::string name_;
    std::unique_ptr<TPeer> peer_;
};

// A caption that sizes itself to its text.
class TLabel : public TControl {
public:
    TLabel(TForm& owner, const TLayoutRow& row);
    std::string Caption() const;
    void SetCaption(std::string_view caption);
    // Makes the label name a control for screen readers, whatever its caption.
    void SetNamedControl(TControl& control);

protected:
    void FitToContent() override;
};

// A single-line edit box with no length limit.
class TEdit : public TControl {
public:
    TEdit(TForm& owner, const TLayoutRow& row);
    std::string Text() const;
    void SetText(std::string_view text);
};

class TButton : public TControl {
public:
    TButton(TForm& owner, const TLayoutRow& row);
    std::string Caption() const;
    bool Default() const { return default_; }
    void Click(); // runs OnClick as a press by the user would
    // The default button's look (a stronger frame), which the form gives to
    // the button Enter presses at the time.
    void SetDefaultLook(bool on);

    TNotifyEvent OnClick;

private:
    bool default_;
};

// A drop-down list that can only be chosen from. OnChange runs when the user
// picks a row, never when the program fills or selects.
class TComboBox : public TControl {
public:
    TComboBox(TForm& owner, const TLayoutRow& row);
    void SetItems(const std::vector<std::string>& items);
    std::vector<std::string> Items() const;
    int ItemIndex() const; // -1 while nothing is selected

    TNotifyEvent OnChange;
};

} // namespace widgets
