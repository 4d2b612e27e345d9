#pragma once

#include "core/Calculator.h"
#include "ui/Layout.h"
#include "widgets/Application.h"

#include <functional>

namespace ui {

// Initialises the application object for the calculator: its title, and an
// error box that stays prompt however long the text that failed.
void InitializeApplication(widgets::TApplication& application);

// The error box's message. A conversion error names its text as
// core::VisibleText shows it (controls visible, at most 200 characters); a
// text that holds right-to-left characters or bidirectional controls is
// isolated from the sentence's direction. The exception keeps the text whole.
std::string ErrorBoxMessage(const std::exception& error);

// The calculator's one window: the requirement kinds on top, the two halves
// on the left, Need and NeedLevel on the right, the two buttons below.
class TForm1 : public widgets::TForm {
public:
    explicit TForm1(widgets::TApplication& application);

    widgets::TLabel& Label1;
    widgets::TLabel& Label2;
    widgets::TLabel& Label3;
    widgets::TLabel& Label4;
    widgets::TLabel& Label5;
    widgets::TButton& Button1;
    widgets::TEdit& Edit1;
    widgets::TEdit& Edit2;
    widgets::TButton& Button2;
    widgets::TEdit& Edit3;
    widgets::TComboBox& ComboBox1;
    widgets::TEdit& Edit4;

    void Button1Click();
    void ComboBox1Change();
    void Button2Click();

private:
    core::TCalculatorState ReadState() const;
    void Apply(const std::function<void(core::TCalculatorState&)>& operation);
    void ShowWrittenFields(const core::TCalculatorState& before,
                           const core::TCalculatorState& after);
};

} // namespace ui
