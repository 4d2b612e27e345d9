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

void TForm::ShowDefaultButton() {
    const TButton* target = ButtonForEnter();
    for (const auto& control : controls_) {
        if (auto* button = dynamic_cast<TButton*>(control.get())) {
            button->SetDefaultLook(button == target);
        }
    }
}

namespace {

// The order the native controls are made in: the tab stops in tab order,
// each after the labels that name it, then the rest. Tab follows the order
// controls were made in on both toolkits, and Windows' screen readers take a
// box's name from the label made just before it.
std::vector<const TLayoutRow*> CreationOrder(std::span<const TLayoutRow> layout) {
    std::vector<const TLayoutRow*> stops;
    for (const TLayoutRow& row : layout) {
        if (row.TabOrder >= 0) {
            stops.push_back(&row);
        }
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto* a, const auto* b) { return a->TabOrder < b->TabOrder; });
    std::vector<const TLayoutRow*> order;
    for (const TLayoutRow* stop : stops) {
        for (const TLayoutRow& row : layout) {
            if (row.Kind == TControlKind::Label && row.Names == stop->Name) {
                order.push_back(&row);
            }
        }
        order.push_back(stop);
    }
    for (const TLayoutRow& row : layout) {
        if (std::find(order.begin(), order.end(), &row) == order.end()) {
            order.push_back(&row);
        }
    }
    return order;
}

} // namespace

void TForm::CreateControls(std::span<const TLayoutRow> layout, const TFont& controlFont) {
    for (const TLayoutRow* row : CreationOrder(layout)) {
        controls_.push_back(CreateControl(*row));
        controls_.back()->SetFont(controlFont);
    }
    // The form keeps them in layout order, the order in which default
    // buttons are offered Enter.
    std::vector<std::unique_ptr<TControl>> made = std::move(controls_);
    controls_.clear();
    for (const TLayoutRow& row : layout) {
        const auto found = std::find_if(made.begin(), made.end(), [&](const auto& control) {
            return control && control->Name() == row.Name; // taken ones are empty
        });
        controls_.push_back(std::move(*found));
    }
    int firstTabOrder = 0;
    for (const TLayoutRow& row : layout) {
        if (row.Kind == TControlKind::Label && !row.Names.empty()) {
            Find<TLabel>(row.Name).SetNamedControl(*FindControl(row.Names));
        }
        if (row.TabOrder >= 0 && (!firstTabStop_ || row.TabOrder < firstTabOrder)) {
            firstTabStop_ = FindControl(row.Name);
            firstTabOrder = row.TabOrder;
        }
    }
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
