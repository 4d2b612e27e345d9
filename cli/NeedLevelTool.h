#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// Runs needlevel with its arguments (without the program name), reading
// records from in when a command is given no values. Returns the exit status:
// 0 on success, 1 when a value or record failed, 2 on misuse.
int RunNeedLevel(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err);

} // namespace cli
