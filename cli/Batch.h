#pragma once

#include "cli/Command.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

using TValues = std::vector<std::string_view>;

// A command's line of output, or the message for a value or record that
// failed. The message names a text from outside only as core::VisibleText
// shows it, so a message is short and shows what it names.
struct TResult {
    std::string Line;
    std::optional<std::string> Failure;
};

TResult Failed(std::string message);

// What a command of values computes from them, each read by StrToInt's
// rules; the texts are there for its messages.
using TCompute = TResult (*)(std::span<const int32_t> numbers, const TValues& texts);

// Runs a command of values on its operands or, given none or "-", on one
// record a line of standard input, writing one line for each so that the
// output can be pasted beside the input.
int RunOnValues(const TInvocation& invocation, size_t valueCount, TCompute compute);

// The same as a command's Run.
template <size_t ValueCount, TCompute Compute> int RunValues(const TInvocation& invocation) {
    return RunOnValues(invocation, ValueCount, Compute);
}

} // namespace cli
