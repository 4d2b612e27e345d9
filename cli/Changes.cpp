/*
 * Checks the options that say where changes go, then maps them to an output mode.
 * ValidateChangeOptions has to pass first: it refuses --list together with --sql, a pair that
 * ChangeMode would quietly settle in favour of --sql.
 */
#include "cli/Changes.h"

#include "cli/Messages.h"

namespace cli {

std::optional<std::string> ValidateChangeOptions(const TSettings& settings) {
    if (settings.SqlTable && settings.List) {
        return _("--list and --sql cannot be given together");
    }
    if (settings.InPlace && (settings.List || settings.SqlTable)) {
        return _("--in-place writes the table itself, not with --list or --sql");
    }
    if (settings.Bom && (settings.List || settings.SqlTable)) {
        return _("--bom marks the table written, not with --list or --sql");
    }
    if (settings.Dialect && !settings.SqlTable) {
        return _("--dialect goes with --sql");
    }
    // An empty name still counts as --sql being given, so it passes the checks above and is caught
    // here.
    if (settings.SqlTable && settings.SqlTable->empty()) {
        return _("--sql needs the name of the table to update");
    }
    return std::nullopt;
}

TRecordOutput::TMode ChangeMode(const TSettings& settings) {
    return settings.SqlTable ? TRecordOutput::TMode::Sql
           : settings.List   ? TRecordOutput::TMode::List
                             : TRecordOutput::TMode::Table;
}

} // namespace cli
