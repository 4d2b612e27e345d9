// explain: what a Need and NeedLevel mean.
#include "cli/Batch.h"
#include "cli/Kinds.h"
#include "core/Calculator.h"

namespace cli {

namespace {

// One tab-separated group per matching kind: its list text, then each half
// with its caption. Code "81" names two kinds, so a line may hold two groups.
TResult Explain(const TValues& values) {
    TResult result;
    const std::optional<int32_t> need = ToInt(values[0], result);
    const std::optional<int32_t> level = ToInt(values[1], result);
    if (!need || !level) {
        return result;
    }
    for (const TKindReading& reading : ReadKinds(*need, core::UnpackNeedLevel(*level))) {
        if (!result.Line.empty()) {
            result.Line += '\t';
        }
        result.Line.append(reading.ListText).append("\t" + reading.Low).append("\t" + reading.High);
    }
    if (result.Line.empty()) {
        return Failed("no requirement kind has Need " + core::VisibleText(values[0]) +
                      " with NeedLevel " + core::VisibleText(values[1]));
    }
    return result;
}

int Run(const TInvocation& invocation) {
    return RunOnValues(invocation, 2, Explain);
}

} // namespace

extern const TCommand ExplainCommand{
    .Name = "explain",
    .Operands = "NEED NEEDLEVEL",
    .Summary = "the requirement kind and each half with its caption; code 81\n"
               "names two kinds, and both are written, one after the other",
    .Run = Run,
};

} // namespace cli
