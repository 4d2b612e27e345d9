#pragma once

#include "widgets/Form.h"

#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace widgets {

// The program's one application object: it owns the forms, runs the event
// loop and shows the error box for an exception that leaves an event handler.
class TApplication {
public:
    struct TPeer;

    // programName is the program's own name for the toolkit: the window
    // class a desktop groups its windows by (Qt on X11), the form's window
    // class (Win32). It is not the title, which comes from the executable.
    explicit TApplication(std::string_view programName);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize();
    const std::string& Title() const { return title_; }

    // Where the font family is not installed, text in it is drawn in the
    // first of these that is. Windows keeps its substitutes in the registry
    // (FontSubstitutes) and takes none from a program.
    void SubstituteFont(std::string_view family, std::span<const std::string_view> substitutes);

    // The icon of every window, by the name the program's resources give it
    // (an icon resource of the exe; a file ":/NAME" among Qt's resources).
    // Set it before the first form is made.
    void SetIcon(std::string_view resourceName);
    // The desktop entry, without ".desktop", by which a Linux task bar finds
    // the program's name and icon whatever started it. Windows goes by the
    // executable instead.
    void SetDesktopEntry(std::string_view name);

    template <class TFormClass> TFormClass& CreateForm() {
        auto form = std::make_unique<TFormClass>(*this);
        TFormClass& created = *form;
        forms_.push_back(std::move(form));
        return created;
    }
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // Shows the main form and runs the event loop until it closes; returns the exit code.
    int Run();

    // Handles the events waiting now, as the event loop would, and returns.
    void ProcessMessages();

    // Runs an event handler; an exception that leaves it is shown in the error box.
    void RunHandler(const TNotifyEvent& handler) noexcept;

    // Shows the exception being handled now, caught at the edge of the
    // toolkit, in the error box; call it from a catch block.
    void HandleCurrentException() noexcept;

    // Makes the error box's message from an exception; what() when unset.
    std::function<std::string(const std::exception&)> ExceptionMessage;

    TPeer& Peer() const { return *peer_; }

private:
    void HandleException(const std::exception& error) noexcept;
    // The modal error box: error icon, OK, the title as caption.
    void ShowException(std::string_view message);

    // Destroyed in reverse order: the forms and their windows first, then
    // the peer with the toolkit's application object.
    std::unique_ptr<TPeer> peer_;
    std::string title_;
    std::vector<std::unique_ptr<TForm>> forms_;
};

// The title rule: the file name without directory, cut at its first full
// stop, with everything after the first character in lower case.
std::string TitleFromExecutablePath(std::string_view path);

// The text of the error box for an exception's message: a full stop is added
// when the message ends in a character that sorts after ".".
std::string ErrorBoxText(std::string_view message);

// What Ctrl+C in the error box copies: its caption, text and buttons
// between rules, laid out as a Windows message box copies them (Win32's own
// box does so itself).
std::string ErrorBoxCopyText(std::string_view caption, std::string_view text,
                             std::span<const std::string> buttons);

// How many characters a run without a blank may take in an error box before
// it is given a break: at the widest characters a font has, this many still
// fit well inside any screen.
inline constexpr size_t LongestUnbrokenRun = 32;

// Text with breakWith inserted after every LongestUnbrokenRun characters of a
// run that holds no blank or line break, so that a message box, which wraps
// only between words, can wrap a long number or a text without spaces too.
std::string BreakLongRuns(std::string_view text, std::string_view breakWith);

} // namespace widgets
