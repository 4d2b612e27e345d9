#pragma once

// The calculator window as it was designed: its caption, frame, fonts and the
// twelve controls. Data only, so that the start-up benchmark's hand-written
// windows can be built from the same facts without linking the program.

#include "widgets/Controls.h"

#include <array>
#include <string_view>

namespace ui {

// The program's name: the window's caption, and its name for the toolkit.
inline constexpr std::string_view ProgramName = "Tessolva";

inline constexpr int ClientWidth = 430;
inline constexpr int ClientHeight = 219;
inline constexpr int Left = 570; // of the outer frame, on the screen
inline constexpr int Top = 186;

// The layout is measured in the Song-style font that Windows calls "宋体":
// the form's in 13 pixels, the controls' in 12. Where it is not installed,
// AR PL UMing CN has the same metrics at 12 pixels.
inline constexpr std::string_view LayoutFontFamily = "宋体";
inline constexpr std::array<std::string_view, 2> LayoutFontSubstitutes{"SimSun", "AR PL UMing CN"};
inline constexpr int FormFontPixels = 13;
inline constexpr int ControlFontPixels = 12;

// The stored layout, in creation order: the order in which default buttons
// are offered Enter, so Button1 takes it before Button2.
inline constexpr std::array<widgets::TLayoutRow, 12> Layout{{
    {widgets::TControlKind::Label, "Label1", {22, 56, 42, 12}, "LabelLo", -1, false, "Edit1"},
    {widgets::TControlKind::Label, "Label2", {22, 100, 36, 12}, "Label2", -1, false, "Edit2"},
    {widgets::TControlKind::Label, "Label3", {246, 56, 30, 12}, "Need:", -1, false, "Edit3"},
    {widgets::TControlKind::Label,
     "Label4",
     {22, 12, 78, 12},
     "选择穿戴条件:",
     -1,
     false,
     "ComboBox1"},
    {widgets::TControlKind::Label, "Label5", {246, 100, 60, 12}, "NeedLevel:", -1, false, "Edit4"},
    {widgets::TControlKind::Button, "Button1", {146, 156, 115, 25}, "计算===>", 0, true},
    {widgets::TControlKind::Edit, "Edit1", {146, 53, 79, 20}, "0", 1},
    {widgets::TControlKind::Edit, "Edit2", {146, 97, 79, 20}, "0", 2},
    {widgets::TControlKind::Button, "Button2", {280, 156, 115, 25}, "<===反算", 3, true},
    {widgets::TControlKind::Edit, "Edit3", {322, 53, 73, 20}, "0", 4},
    {widgets::TControlKind::ComboBox, "ComboBox1", {106, 8, 289, 20}, "", 5},
    {widgets::TControlKind::Edit, "Edit4", {322, 97, 73, 20}, "0", 6},
}};

} // namespace ui
