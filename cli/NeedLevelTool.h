#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

class TLineReader;

// Runs needlevel with its arguments (without the program name), reading
// records from in when a command is given no values. Returns the exit status:
// 0 on success, 1 when a value or record failed, 2 on misuse.
int RunNeedLevel(const std::vector<std::string>& args, TLineReader& in, std::ostream& out,
                 std::ostream& err);

// The same on the process's standard streams. A read or write that fails is
// reported on standard error and ends the run with status 1; a closed pipe
// ends it quietly, also with status 1.
int RunNeedLevelOnStandardStreams(const std::vector<std::string>& args);

} // namespace cli
