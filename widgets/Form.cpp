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

void TForm::CreateControls(std::span<const TControlSpec> layout) {
    std::vector<const TControlSpec*> stops;
    for (const TControlSpec& spec : layout) {
        controls_.push_back(CreateControl(spec));
        if (spec.TabOrder >= 0) {
            stops.push_back(&spec);
        }
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto* a, const auto* b) { return a->TabOrder < b->TabOrder; });
    std::vector<TControl*> order;
    for (const TControlSpec* spec : stops) {
        order.push_back(FindControl(spec->Name));
    }
    firstTabStop_ = order.empty() ? nullptr : order.front();
    ApplyTabOrder(order);
}

std::unique_ptr<TControl> TForm::CreateControl(const TControlSpec& spec) {
    switch (spec.Kind) {
    case TControlKind::Label:
        return std::make_unique<TLabel>(*this, spec);
    case TControlKind::Edit:
        return std::make_unique<TEdit>(*this, spec);
    case TControlKind::Button:
        return std::make_unique<TButton>(*this, spec);
    case TControlKind::ComboBox:
        return std::make_unique<TComboBox>(*this, spec);
    }
    throw std::logic_error("unknown control kind");
}

} // namespace widgets
