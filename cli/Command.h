#pragma once

#include "cli/Settings.h"

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cli {

class TInput;

// What a command is run with: its settings and the process's streams.
struct TInvocation {
    std::string_view Name;
    const TSettings& Settings;
    TInput& In; // standard input
    std::ostream& Out;
    std::ostream& Err;
};

// A command of needlevel. Each lives in a file of its own in commands/ and
// is listed once in Commands.cpp.
struct TCommand {
    std::string_view Name;
    std::string_view Operands; // as the usage shows them: "LOW HIGH", "[FILE]"
    const char* Summary;       // for --help, marked N_; lines of at most 74 columns
    // Checks the settings before anything is read: a usage error, or nothing.
    std::optional<std::string> (*Validate)(const TSettings& settings) = nullptr;
    // Returns the exit status. A usage error found only now (the number of
    // operands) is reported by Misuse.
    int (*Run)(const TInvocation& invocation) = nullptr;
};

std::span<const TCommand* const> Commands();
const TCommand* CommandNamed(std::string_view name);

// Reports a usage error as every command does; the status it gives, 2.
int Misuse(std::ostream& err, std::string_view reason);

} // namespace cli
