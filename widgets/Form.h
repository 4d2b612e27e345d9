#pragma once

#include "widgets/Controls.h"

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace widgets {

class TApplication;

// What a form is made with, so that its window is made whole rather than
// made and then changed: its caption, its outer frame's position on the
// screen, its client size and font, and the controls of its stored layout in
// their font (the form's own font is not passed on to them).
struct TFormDesign {
    std::string_view Caption;
    int Left = 0;
    int Top = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TFont Font;
    std::span<const TLayoutRow> Controls;
    TFont ControlFont;
};

// A top-level window holding the controls of its stored layout. Controls are
// created in layout order, which is also the order default buttons are
// offered the Enter key, each in the given control font; the form's own font
// is set apart and is not passed on to them.
class TForm {
public:
    struct TPeer;

    TForm(TApplication& application, const TFormDesign& design);
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    TApplication& Application() const { return application_; }
    TPeer& Peer() const { return *peer_; }

    void SetCaption(std::string_view caption);
    std::string Caption() const;
    void SetClientSize(int width, int height);
    void SetPosition(int left, int top); // of the outer frame, on the screen
    void SetFont(const TFont& font);
    TFont Font() const;
    void Show();

    const std::vector<std::unique_ptr<TControl>>& Controls() const { return controls_; }
    TControl* FindControl(std::string_view name) const;
    // The button Enter presses when no button has the focus: the first
    // default one in creation order, or none.
    TButton* DefaultButton() const;
    // The button plain Enter presses: the focused one, else DefaultButton().
    TButton* ButtonForEnter() const;
    // Gives the default button's look to ButtonForEnter() alone, as a Windows
    // dialog does; the back end calls it whenever the focus may have moved.
    void ShowDefaultButton();

    template <class T> T& Find(std::string_view name) const {
        if (T* control = dynamic_cast<T*>(FindControl(name))) {
            return *control;
        }
        throw std::logic_error("no control " + std::string(name) + " of that kind");
    }

private:
    void CreateControls(std::span<const TLayoutRow> layout, const TFont& controlFont);
    std::unique_ptr<TControl> CreateControl(const TLayoutRow& row);

    // Destroyed in reverse order: the controls first, while the window and
    // the fonts they use are alive; then the peer, which holds the window
    // (whose widgets the controls refer to) and then the fonts.
    TApplication& application_;
    std::unique_ptr<TPeer> peer_;
    std::vector<std::unique_ptr<TControl>> controls_;
    TControl* firstTabStop_ = nullptr; // focused when the form is shown
};

} // namespace widgets
