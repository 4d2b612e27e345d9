// Random sequences of the calculator's operations on one state. A failed
// operation must change nothing; splitting a combined value must give back
// the low 16 bits of each half.

#include "core/Calculator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Hands out the input front to back. Once it runs out, Byte gives 0 and Text an empty string, so
// an operation cut short still runs.
class TInput {
public:
    TInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return size_ == 0; }
    uint8_t Byte() {
        if (size_ == 0) {
            return 0;
        }
        --size_;
        return *data_++;
    }
    std::string Text() {
        // min takes size_ by reference, so it compares what is left after Byte has taken the
        // length byte. A length byte of 30 asks for 6 bytes.
        const size_t length = std::min<size_t>(Byte() % 24, size_);
        std::string text(reinterpret_cast<const char*>(data_), length);
        data_ += length;
        size_ -= length;
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Splitting what was just combined gives the low 16 bits of each half.
void CheckRoundTrip(const core::TCalculatorState& combined) {
    core::TCalculatorState split = combined;
    core::SplitNeedLevel(split);
    // The cast wraps as the mask in PackNeedLevel does: "70000" becomes 4464 and "-1" becomes
    // 65535.
    const auto low = static_cast<uint16_t>(core::StrToInt(combined.LowText));
    const auto high = static_cast<uint16_t>(core::StrToInt(combined.HighText));
    Check(split.LowText == core::IntToStr(low), "low half lost");
    Check(split.HighText == core::IntToStr(high), "high half lost");
}

// True means only that nothing was thrown, which includes an operation that returned early because
// no kind is chosen. Exceptions other than EConvertError pass through.
template <class TOperation> bool Attempt(core::TCalculatorState& state, TOperation operation) {
    const core::TCalculatorState before = state;
    try {
        operation(state);
        return true;
    } catch (const core::EConvertError&) {
        Check(state == before, "a failed operation changed the state");
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TInput input(data, size);
    core::TCalculatorState state;
    while (!input.Empty()) {
        switch (input.Byte() % 6) {
        case 0: {
            // The remainder keeps its sign, so indexes run from -19 to 19 and fall on both sides
            // of the table: byte 0xFF gives -1.
            const int32_t index = static_cast<int8_t>(input.Byte()) % 20;
            core::SelectKind(state, index);
            Check(state.KindIndex == index, "kind not chosen");
            break;
        }
        case 1:
            state.LowText = input.Text();
            break;
        case 2:
            state.HighText = input.Text();
            break;
        case 3:
            state.NeedLevelText = input.Text();
            break;
        case 4:
            // Without a chosen kind, combining succeeds but packs nothing, and the halves may not
            // be integers, so StrToInt in CheckRoundTrip could throw.
            if (Attempt(state, core::CombineNeedLevel) && core::IsKindChosen(state)) {
                CheckRoundTrip(state);
            }
            break;
        case 5:
            Attempt(state, core::SplitNeedLevel);
            break;
        }
    }
    return 0;
}
