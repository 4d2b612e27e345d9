// StrToInt against std::from_chars on the same texts, and one combine and
// one split on a state. Reported, never asserted.

#include "core/Calculator.h"

#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The same eight values stand in the same order as in HexTexts, so the decimal and hex timings can
// be compared: 2621441 is $280001 and -65534 is $FFFF0002. Both limits of a signed 32-bit integer
// are among them.
const std::vector<std::string> DecimalTexts = {"0",      "40",         "65535",       "2621441",
                                               "-65534", "2147483647", "-2147483648", "131075"};
// from_chars takes no prefix; it gets the digits after "$".
const std::vector<std::string> HexTexts = {"$0",        "$28",       "$FFFF",     "$280001",
                                           "$FFFF0002", "$7FFFFFFF", "$80000000", "$20003"};

void StrToIntDecimal(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : DecimalTexts) {
            benchmark::DoNotOptimize(core::StrToInt(text));
        }
    }
    // One iteration parses the whole list, so the count is multiplied by its size and the reported
    // rate is per text, not per pass.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(DecimalTexts.size()));
}

void FromCharsDecimal(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : DecimalTexts) {
            // Starts at zero because from_chars leaves the value alone when it fails.
            int32_t value = 0;
            std::from_chars(text.data(), text.data() + text.size(), value);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(DecimalTexts.size()));
}

void StrToIntHex(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : HexTexts) {
            benchmark::DoNotOptimize(core::StrToInt(text));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(HexTexts.size()));
}

void FromCharsHex(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : HexTexts) {
            // Unsigned, unlike the decimal case: $80000000 and $FFFF0002 do not fit in int32_t,
            // and from_chars would report them as out of range instead of wrapping to a negative
            // number.
            uint32_t value = 0;
            std::from_chars(text.data() + 1, text.data() + text.size(), value, 16);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(HexTexts.size()));
}

// The starting state for Combine and Split. The texts are set after SelectKind, so both begin from
// these three values whatever the selection does to the state.
core::TCalculatorState ChosenState() {
    core::TCalculatorState state;
    core::SelectKind(state, 0);
    state.LowText = "1";
    state.HighText = "40";
    state.NeedLevelText = "$FFFF0002";
    return state;
}

// The state is built once, outside the timed loop, and reused: each call starts from what the one
// before it left.
void Combine(benchmark::State& state) {
    core::TCalculatorState calculator = ChosenState();
    for (auto _ : state) {
        core::CombineNeedLevel(calculator);
        benchmark::DoNotOptimize(calculator.NeedLevelText.data());
    }
}

// Timed as Combine is, with its own state, so neither benchmark's result depends on whether the
// other ran first.
void Split(benchmark::State& state) {
    core::TCalculatorState calculator = ChosenState();
    for (auto _ : state) {
        core::SplitNeedLevel(calculator);
        benchmark::DoNotOptimize(calculator.LowText.data());
    }
}

BENCHMARK(StrToIntDecimal);
BENCHMARK(FromCharsDecimal);
BENCHMARK(StrToIntHex);
BENCHMARK(FromCharsHex);
BENCHMARK(Combine);
BENCHMARK(Split);

} // namespace

BENCHMARK_MAIN();
