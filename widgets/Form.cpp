#include "widgets/Form.h"

#include <algorithm>

namespace widgets {

TControl* TForm::FindControl(std::string_view name) const {
    for (const auto& control : controls_) {
        if (control->Name() == name) {
            return control.get();
        }
    }
    return nullptr;
}

TButton* TForm::DefaultButton() const {
    for (const auto& control : controls_) {
        if (auto* button = dynamic_cast<TButton*>(control.get()); button && button->Default()) {
            return button;
        }
    }
    return nullptr;
}

TButton* TForm::ButtonForEnter() const {
    for (const auto& control : controls_) {
        if (auto* button = dynamic_cast<TButton*>(control.get()); button && button->Focused()) {
            return button;
        }
    }
    return DefaultButton();
}

void TForm::CreateControls(std::span<const TLayoutRow> layout, const TFont& controlFont) {
    std::vector<const TLayoutRow*> stops;
    for (const TLayoutRow& row : layout) {
        controls_.push_back(CreateControl(row));
        controls_.back()->SetFont(controlFont);
        if (row.TabOrder >= 0) {
            stops.push_back(&row);
        }
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto* a, const auto* b) { return a->TabOrder < b->TabOrder; });
    // The tab stops in tab order, each after the labels that name it: the
    // order in which a screen reader finds a box's name before the box.
    std::vector<TControl*> order;
    for (const TLayoutRow* stop : stops) {
        for (const TLayoutRow& row : layout) {
            if (row.Kind == TControlKind::Label && row.Names == stop->Name) {
                Find<TLabel>(row.Name).SetNamedControl(*FindControl(stop->Name));
                order.push_back(FindControl(row.Name));
            }
        }
        order.push_back(FindControl(stop->Name));
    }
    firstTabStop_ = stops.empty() ? nullptr : FindControl(stops.front()->Name);
    ApplyTabOrder(order);
}

std::unique_ptr<TControl> TForm::CreateControl(const TLayoutRow& row) {
    switch (row.Kind) {
    case TControlKind::Label:
        return std::make_unique<TLabel>(*this, row);
    case TControlKind::Edit:
        return std::make_unique<TEdit>(*this, row);
    case TControlKind::Button:
        return std::make_unique<TButton>(*this, row);
    case TControlKind::ComboBox:
        return std::make_unique<TComboBox>(*this, row);
    }
    throw std::logic_error("unknown control kind");
}

} // namespace widgets
