// kinds: the requirement kinds, one a line, tab-separated.
#include "cli/Command.h"
#include "cli/Messages.h"
#include "core/Calculator.h"

#include <ostream>

namespace cli {

namespace {

// An operand is refused before anything is written, so a misuse leaves no partial table on the
// output.
int Run(const TInvocation& invocation) {
    if (!invocation.Settings.Operands.empty()) {
        return Misuse(invocation.Err, _("kinds takes no values"));
    }
    std::ostream& out = invocation.Out;
    out << "index\tneed\tlist\tlow\thigh\tpreset\n";
    for (size_t i = 0; i < core::RequirementKinds.size(); ++i) {
        const core::TRequirementKind& kind = core::RequirementKinds[i];
        // A kind without a preset still gets its last tab, so each row has six fields, as the
        // header does. The index counts from 0.
        out << i << '\t' << kind.NeedCode << '\t' << kind.ListText << '\t' << kind.LowCaption
            << '\t' << kind.HighCaption << '\t' << kind.HighPreset.value_or("") << '\n';
    }
    return 0;
}

} // namespace

// A const at namespace scope is private to its file by default; extern lets other files link to
// it.
extern const TCommand KindsCommand{
    .Name = "kinds",
    .Operands = "",
    .Summary = N_("the 14 requirement kinds, tab-separated: index, Need code, list\n"
                  "text, the captions of the low and the high half, the class preset"),
    .Run = Run,
};

} // namespace cli
