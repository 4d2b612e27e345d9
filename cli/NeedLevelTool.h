#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

class TInput;

// Runs needlevel with its arguments (without the program name), reading
// records from in when a command is given no values or FILE. Returns the
// exit status: 0 on success, 1 when a value or record was bad, 2 on misuse
// or when the input cannot be read.
int RunNeedLevel(const std::vector<std::string>& args, TInput& in, std::ostream& out,
                 std::ostream& err);

// The same on the process's standard streams. A read or write that fails,
// or memory that runs out, is reported on standard error and ends the run
// with status 2; a closed pipe ends it quietly, also with status 2.
int RunNeedLevelOnStandardStreams(const std::vector<std::string>& args);

} // namespace cli
