#pragma once

// The Win32 side of each neutral class, shared by the back end and its test
// driver. Wide-character API only: UTF-8 inside, UTF-16 at this edge.

#include "widgets/Application.h"

#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <windows.h>

namespace widgets {

std::wstring ToWide(std::string_view text);
std::string FromWide(std::wstring_view text);

// The text of any window, whatever its length.
std::string WindowText(HWND window);

struct TControl::TPeer {
    HWND Handle = nullptr; // destroyed with the form's window
    TFont Font;
    int LayoutLeft = 0; // where the layout puts the left edge, at 96 pixels per inch
    // A drop-down list's choice as the form last saw it, and what is
    // happening to it; see TForm::TPeer::OnListNotification.
    struct TListState {
        int CommittedIndex = -1;
        bool Dropped = false;
        bool Picked = false;        // the user chose a row, perhaps the same one
        bool CommitPending = false; // the list closed; the commit is posted
    } List;
};

struct TForm::TPeer {
    explicit TPeer(TForm& form) : Form(form) {}
    ~TPeer();
    TPeer(const TPeer&) = delete;
    TPeer& operator=(const TPeer&) = delete;

    // Layout pixels (96 per inch) to screen pixels and back.
    int Scale(int value) const { return MulDiv(value, Dpi, 96); }
    int Unscale(int value) const { return MulDiv(value, 96, Dpi); }

    // One GDI font per family and height, alive as long as the form.
    HFONT FontFor(const TFont& font);
    // The same font at the height the layout was measured in, 96 pixels per inch.
    HFONT LayoutFontFor(const TFont& font);

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // A failure in a message no event handler runs in: kept, and shown once
    // the message has returned (WM_SHOWFAILURE). The first one waiting wins.
    void DeferCurrentException() noexcept;
    void ShowDeferredFailure() noexcept;
    void OnListNotification(TComboBox& list, WORD code);
    void CommitList(TComboBox& list);

    TForm& Form;
    HWND Handle = nullptr;
    int Dpi = 96;
    TFont Font;
    TFont ControlFont; // the controls are made in it
    HWND FocusBeforeDeactivation = nullptr;
    std::map<std::pair<std::string, int>, HFONT> Fonts;
    std::map<std::pair<std::string, int>, HFONT> LayoutFonts;
    std::exception_ptr DeferredFailure;
};

struct TApplication::TPeer {
    explicit TPeer(std::string_view programName);
    ~TPeer();
    TPeer(const TPeer&) = delete;
    TPeer& operator=(const TPeer&) = delete;

    // The face text in the family is drawn in: the family's own, or the first
    // installed of its substitutes where Windows' face for it cannot draw it.
    const std::wstring& FaceFor(std::string_view family);
    // Makes the application's window, which owns the forms and carries the
    // title: the program's one entry in the task bar, as in Alt+Tab.
    void CreateWindowFor(TApplication& application);

    std::wstring ProgramName;
    std::wstring FormClassName; // the program's name and "Form"
    std::wstring IconName;      // an icon resource of the exe, or none
    HWND Window = nullptr;
    bool FormHidden = false; // by the application's window as it was minimised
    std::map<std::string, std::vector<std::wstring>, std::less<>> Substitutes;
    std::map<std::string, std::wstring, std::less<>> Faces;
};

// How many characters of text, control characters aside, the font has no
// glyph for.
size_t MissingGlyphs(HFONT font, std::wstring_view text);

// Leaves the part of a label that another control covers out of what the
// label paints with the device context.
void ExcludeNeighbours(HDC dc, HWND label);

// The form whose top-level window this is, or none for any other window
// (a message box, say).
TForm* FormOfWindow(HWND window);

// Posted by the form to itself when a list closes, with the list's window as
// lParam: the notifications of one closing come in an order that differs
// between Windows versions and Wine, and the commit waits for all of them.
constexpr UINT WM_COMMITLIST = WM_APP + 1;

// Posted by the form to itself to show a failure it deferred.
constexpr UINT WM_SHOWFAILURE = WM_APP + 2;

// Posted by the application's window to itself when the user chose it.
constexpr UINT WM_ACTIVATEMAINFORM = WM_APP + 3;

} // namespace widgets
