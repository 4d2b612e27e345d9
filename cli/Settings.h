#pragma once

#include "cli/Rules.h"
#include "cli/Sql.h"
#include "cli/Table.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

// What the command line asks of a command, once its options are read.
struct TSettings {
    TTableOptions Table;
    std::vector<TRule> Rules; // set's, in the order given
    bool List = false;        // the changes listed instead of the table written
    std::optional<std::string> SqlTable;
    std::optional<std::string> InPlace; // the suffix of the backup, "" for none
    std::optional<TDialect> Dialect;
    bool Bom = false;      // a UTF-8 byte-order mark added to a UTF-8 table without one
    bool Utf8Text = false; // text for a person in UTF-8 in a file or a pipe, too
    bool Help = false;
    std::vector<std::string> Operands; // the values, or the FILE
};

} // namespace cli
