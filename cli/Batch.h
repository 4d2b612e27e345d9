#pragma once

#include "cli/Command.h"

#include <cstdint>
#include <optional>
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

// StrToInt's rules and message; the message names at most the start of the
// text, and only the first failure of a result is kept.
std::optional<int32_t> ToInt(std::string_view text, TResult& result);

// Runs a command of values on its operands or, given none or "-", on one
// record a line of standard input, writing one line for each so that the
// output can be pasted beside the input.
int RunOnValues(const TInvocation& invocation, size_t valueCount,
                TResult (*run)(const TValues& values));

} // namespace cli
