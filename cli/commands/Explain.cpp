// explain: what a Need and NeedLevel mean.
#include "cli/Batch.h"
#include "cli/Kinds.h"
#include "cli/Messages.h"
#include "core/Calculator.h"

namespace cli {

namespace {

// One tab-separated group per matching kind: its list text, then each half
// with its caption. Code "81" names two kinds, so a line may hold two groups.
TResult Explain(std::span<const int32_t> numbers, const TValues& texts) {
    TResult result;
    for (const TKindReading& reading : ReadKinds(numbers[0], core::UnpackNeedLevel(numbers[1]))) {
        if (!result.Line.empty()) {
            result.Line += '\t';
        }
        result.Line.append(reading.ListText).append("\t" + reading.Low).append("\t" + reading.High);
    }
    if (result.Line.empty()) {
        return Failed(NoKindFinding(core::VisibleText(texts[0]), core::VisibleText(texts[1])));
    }
    return result;
}

} // namespace

extern const TCommand ExplainCommand{
    .Name = "explain",
    .Operands = "NEED NEEDLEVEL",
    .Summary = N_("the requirement kind and each half with its caption; code 81\n"
                  "names two kinds, and both are written, one after the other"),
    .Run = RunValues<2, Explain>,
};

} // namespace cli
