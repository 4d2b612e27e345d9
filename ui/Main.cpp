#include "ui/Main.h"

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ui {

namespace {

// Each control of the layout that has an event, and its handler: a button's
// click or the list's change.
struct TEventRow {
    std::string_view Control;
    void (TForm1::*Handler)();
};

constexpr TEventRow Events[] = {
    {"Button1", &TForm1::Button1Click},
    {"Button2", &TForm1::Button2Click},
    {"ComboBox1", &TForm1::ComboBox1Change},
};

const widgets::TFont FormFont{std::string(LayoutFontFamily), FormFontPixels};
const widgets::TFont ControlFont{std::string(LayoutFontFamily), ControlFontPixels};
const widgets::TFormDesign Design{ProgramName,  Left,     Top,    ClientWidth,
                                  ClientHeight, FormFont, Layout, ControlFont};

// Gives each control of the layout that has a handler its event.
void ConnectEvents(TForm1& form) {
    for (const TEventRow& row : Events) {
        widgets::TNotifyEvent handler = [&form, event = row.Handler] {
            (form.*event)();
        };
        if (auto* button = dynamic_cast<widgets::TButton*>(form.FindControl(row.Control))) {
            button->OnClick = std::move(handler);
        } else {
            form.Find<widgets::TComboBox>(row.Control).OnChange = std::move(handler);
        }
    }
}

// Each text of the state and the control that shows it, in the order the
// operations write them: captions, Need, low half, high half, NeedLevel. The
// list's row is the state's KindIndex.
struct TMirror {
    std::string core::TCalculatorState::*Field;
    std::string_view Control;
};

constexpr TMirror Mirrors[] = {
    {&core::TCalculatorState::LowCaption, "Label1"},
    {&core::TCalculatorState::HighCaption, "Label2"},
    {&core::TCalculatorState::NeedText, "Edit3"},
    {&core::TCalculatorState::LowText, "Edit1"},
    {&core::TCalculatorState::HighText, "Edit2"},
    {&core::TCalculatorState::NeedLevelText, "Edit4"},
};

std::string ShownText(const widgets::TControl& control) {
    if (const auto* label = dynamic_cast<const widgets::TLabel*>(&control)) {
        return label->Caption();
    }
    return dynamic_cast<const widgets::TEdit&>(control).Text();
}

void ShowText(widgets::TControl& control, std::string_view text) {
    if (auto* label = dynamic_cast<widgets::TLabel*>(&control)) {
        label->SetCaption(text);
    } else {
        dynamic_cast<widgets::TEdit&>(control).SetText(text);
    }
}

// The blocks Unicode gives right-to-left direction by default
// (DerivedBidiClass.txt): Hebrew to Arabic Extended-A, their presentation
// forms, and the right-to-left ranges beyond the Basic Multilingual Plane.
constexpr std::pair<char32_t, char32_t> RightToLeftBlocks[] = {
    {0x0590, 0x08FF}, {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFF}, {0x10800, 0x10FFF}, {0x1E800, 0x1EFFF},
};

// Whether a text could turn the sentence around it: it holds a character of
// right-to-left direction or a bidirectional control.
bool CouldTurnTheSentence(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const core::TUtf8Sequence decoded = core::DecodeUtf8(text.substr(at));
        if (decoded.Length == 0) {
            ++at;
            continue;
        }
        const char32_t c = decoded.CodePoint;
        for (const auto& [first, last] : RightToLeftBlocks) {
            if (c >= first && c <= last) {
                return true;
            }
        }
        if (core::IsBidirectionalControl(c)) {
            return true;
        }
        at += decoded.Length;
    }
    return false;
}

// Such a text is isolated, so that it stays inside its quotes, and the
// message begins with a left-to-right mark: a text layout that takes a
// paragraph's direction from its first strong character (Qt's does, even
// inside an isolate) then lays the sentence out left to right, as a Win32
// message box does anyway. Any other text is shown as it is, with no
// invisible characters for a screen reader or a copy to meet.
constexpr std::string_view LeftToRightMark = "\u200E";
constexpr std::string_view FirstStrongIsolate = "\u2068";
constexpr std::string_view PopDirectionalIsolate = "\u2069";

} // namespace

void InitializeApplication(widgets::TApplication& application) {
    application.Initialize();
    application.SubstituteFont(LayoutFontFamily, LayoutFontSubstitutes);
    application.ExceptionMessage = ErrorBoxMessage;
}

std::string ErrorBoxMessage(const std::exception& error) {
    const auto* conversion = dynamic_cast<const core::EConvertError*>(&error);
    if (!conversion) {
        return error.what();
    }
    const std::string shown = core::VisibleText(conversion->Text());
    if (!CouldTurnTheSentence(conversion->Text())) {
        return core::EConvertError::MessageFor(shown);
    }
    std::string isolated(FirstStrongIsolate);
    isolated.append(shown).append(PopDirectionalIsolate);
    return std::string(LeftToRightMark) + core::EConvertError::MessageFor(isolated);
}

TForm1::TForm1(widgets::TApplication& application)
    : widgets::TForm(application, Design), Label1(Find<widgets::TLabel>("Label1")),
      Label2(Find<widgets::TLabel>("Label2")), Label3(Find<widgets::TLabel>("Label3")),
      Label4(Find<widgets::TLabel>("Label4")), Label5(Find<widgets::TLabel>("Label5")),
      Button1(Find<widgets::TButton>("Button1")), Edit1(Find<widgets::TEdit>("Edit1")),
      Edit2(Find<widgets::TEdit>("Edit2")), Button2(Find<widgets::TButton>("Button2")),
      Edit3(Find<widgets::TEdit>("Edit3")), ComboBox1(Find<widgets::TComboBox>("ComboBox1")),
      Edit4(Find<widgets::TEdit>("Edit4")) {
    std::vector<std::string> rows;
    for (const core::TRequirementKind& kind : core::RequirementKinds) {
        rows.emplace_back(kind.ListText);
    }
    ComboBox1.SetItems(rows);

    ConnectEvents(*this);
}

core::TCalculatorState TForm1::ReadState() const {
    core::TCalculatorState state;
    state.KindIndex = ComboBox1.ItemIndex();
    for (const TMirror& mirror : Mirrors) {
        state.*mirror.Field = ShownText(*FindControl(mirror.Control));
    }
    return state;
}

// Shows the fields an operation wrote, in the order it wrote them.
void TForm1::ShowWrittenFields(const core::TCalculatorState& before,
                               const core::TCalculatorState& after) {
    for (const TMirror& mirror : Mirrors) {
        if (after.*mirror.Field != before.*mirror.Field) {
            ShowText(*FindControl(mirror.Control), after.*mirror.Field);
        }
    }
}

void TForm1::Apply(const std::function<void(core::TCalculatorState&)>& operation) {
    const core::TCalculatorState before = ReadState();
    core::TCalculatorState state = before;
    operation(state); // throws before writing anything when a text is not a number
    ShowWrittenFields(before, state);
}

void TForm1::ComboBox1Change() {
    Apply(
        [this](core::TCalculatorState& state) { core::SelectKind(state, ComboBox1.ItemIndex()); });
}

void TForm1::Button1Click() {
    Apply(core::CombineNeedLevel);
}

void TForm1::Button2Click() {
    Apply(core::SplitNeedLevel);
}

} // namespace ui
