#include "cli/Changes.h"

namespace cli {

std::optional<std::string> ValidateChangeOptions(const TSettings& settings) {
    if (settings.SqlTable && settings.List) {
        return "--list and --sql cannot be given together";
    }
    if (settings.InPlace && (settings.List || settings.SqlTable)) {
        return "--in-place writes the table itself, not with --list or --sql";
    }
    if (settings.Dialect && !settings.SqlTable) {
        return "--dialect goes with --sql";
    }
    if (settings.SqlTable && settings.SqlTable->empty()) {
        return "--sql needs the name of the table to update";
    }
    return std::nullopt;
}

TRecordOutput::TMode ChangeMode(const TSettings& settings) {
    return settings.SqlTable ? TRecordOutput::TMode::Sql
           : settings.List   ? TRecordOutput::TMode::List
                             : TRecordOutput::TMode::Table;
}

} // namespace cli
