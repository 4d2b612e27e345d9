#include "ui/Main.h"

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ui {

namespace {

using widgets::TControlKind;
using widgets::TLayoutRow;

// One control of the stored layout and the handler of its event, if any: a
// button's click or the list's change.
struct TFormRow {
    TLayoutRow Control;
    void (TForm1::*Event)() = nullptr;
};

// The stored layout, in creation order: the order in which default buttons
// are offered Enter, so Button1 takes it before Button2.
constexpr std::array<TFormRow, 12> Layout{{
    {{TControlKind::Label, "Label1", {22, 56, 42, 12}, "LabelLo", -1, false, "Edit1"}},
    {{TControlKind::Label, "Label2", {22, 100, 36, 12}, "Label2", -1, false, "Edit2"}},
    {{TControlKind::Label, "Label3", {246, 56, 30, 12}, "Need:", -1, false, "Edit3"}},
    {{TControlKind::Label, "Label4", {22, 12, 78, 12}, "选择穿戴条件:", -1, false, "ComboBox1"}},
    {{TControlKind::Label, "Label5", {246, 100, 60, 12}, "NeedLevel:", -1, false, "Edit4"}},
    {{TControlKind::Button, "Button1", {146, 156, 115, 25}, "计算===>", 0, true},
     &TForm1::Button1Click},
    {{TControlKind::Edit, "Edit1", {146, 53, 79, 20}, "0", 1}},
    {{TControlKind::Edit, "Edit2", {146, 97, 79, 20}, "0", 2}},
    {{TControlKind::Button, "Button2", {280, 156, 115, 25}, "<===反算", 3, true},
     &TForm1::Button2Click},
    {{TControlKind::Edit, "Edit3", {322, 53, 73, 20}, "0", 4}},
    {{TControlKind::ComboBox, "ComboBox1", {106, 8, 289, 20}, "", 5}, &TForm1::ComboBox1Change},
    {{TControlKind::Edit, "Edit4", {322, 97, 73, 20}, "0", 6}},
}};

// The layout as the window layer takes it.
constexpr std::array<TLayoutRow, Layout.size()> LayoutRows = [] {
    std::array<TLayoutRow, Layout.size()> rows{};
    for (size_t i = 0; i < Layout.size(); ++i) {
        rows[i] = Layout[i].Control;
    }
    return rows;
}();

constexpr int ClientWidth = 430;
constexpr int ClientHeight = 219;
constexpr int Left = 570;
constexpr int Top = 186;
// The layout is measured in the Song-style font that Windows calls "宋体".
// Where it is not installed, AR PL UMing CN has the same metrics at 12 pixels.
constexpr std::string_view LayoutFontFamily = "宋体";
const std::vector<std::string> LayoutFontSubstitutes{"SimSun", "AR PL UMing CN"};
const widgets::TFont FormFont{std::string(LayoutFontFamily), 13};
const widgets::TFont ControlFont{std::string(LayoutFontFamily), 12};

// Gives each control of the layout that has a handler its event.
void ConnectEvents(TForm1& form) {
    for (const TFormRow& row : Layout) {
        if (!row.Event) {
            continue;
        }
        widgets::TNotifyEvent handler = [&form, event = row.Event] {
            (form.*event)();
        };
        switch (row.Control.Kind) {
        case TControlKind::Button:
            form.Find<widgets::TButton>(row.Control.Name).OnClick = std::move(handler);
            break;
        case TControlKind::ComboBox:
            form.Find<widgets::TComboBox>(row.Control.Name).OnChange = std::move(handler);
            break;
        case TControlKind::Label:
        case TControlKind::Edit:
            throw std::logic_error("a label or an edit box has no event");
        }
    }
}

// Around the user's text, so that a right-to-left text stays inside its
// quotes and the sentence reads left to right whatever the text holds.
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
    std::string shown(FirstStrongIsolate);
    shown.append(core::VisibleText(conversion->Text())).append(PopDirectionalIsolate);
    return core::EConvertError::MessageFor(shown);
}

TForm1::TForm1(widgets::TApplication& application)
    : widgets::TForm(application, LayoutRows, ControlFont), Label1(Find<widgets::TLabel>("Label1")),
      Label2(Find<widgets::TLabel>("Label2")), Label3(Find<widgets::TLabel>("Label3")),
      Label4(Find<widgets::TLabel>("Label4")), Label5(Find<widgets::TLabel>("Label5")),
      Button1(Find<widgets::TButton>("Button1")), Edit1(Find<widgets::TEdit>("Edit1")),
      Edit2(Find<widgets::TEdit>("Edit2")), Button2(Find<widgets::TButton>("Button2")),
      Edit3(Find<widgets::TEdit>("Edit3")), ComboBox1(Find<widgets::TComboBox>("ComboBox1")),
      Edit4(Find<widgets::TEdit>("Edit4")) {
    SetCaption(ProgramName);
    SetFont(FormFont);
    SetPosition(Left, Top);
    SetClientSize(ClientWidth, ClientHeight);

    std::vector<std::string> rows;
    for (const core::TRequirementKind& kind : core::RequirementKinds) {
        rows.emplace_back(kind.ListText);
    }
    ComboBox1.SetItems(rows);

    ConnectEvents(*this);
}

core::TCalculatorState TForm1::ReadState() const {
    return {ComboBox1.ItemIndex(), Edit1.Text(),     Edit2.Text(),    Edit3.Text(),
            Edit4.Text(),          Label1.Caption(), Label2.Caption()};
}

// Shows the fields an operation wrote. Each operation writes its fields in
// this order (captions, Need, low half, high half, NeedLevel), so showing them
// in it keeps the operation's own order.
void TForm1::ShowWrittenFields(const core::TCalculatorState& before,
                               const core::TCalculatorState& after) {
    if (after.LowCaption != before.LowCaption) {
        Label1.SetCaption(after.LowCaption);
    }
    if (after.HighCaption != before.HighCaption) {
        Label2.SetCaption(after.HighCaption);
    }
    if (after.NeedText != before.NeedText) {
        Edit3.SetText(after.NeedText);
    }
    if (after.LowText != before.LowText) {
        Edit1.SetText(after.LowText);
    }
    if (after.HighText != before.HighText) {
        Edit2.SetText(after.HighText);
    }
    if (after.NeedLevelText != before.NeedLevelText) {
        Edit4.SetText(after.NeedLevelText);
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
