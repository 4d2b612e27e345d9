/*
 * Turns integer texts into a command's lines of output, its error messages and its exit status.
 * RunOnValues picks the source: a full set of operands is computed once, while no operands or a
 * lone "-" sends control to RunBatch, which cuts each input line up with Fields. Both paths meet
 * in Compute, which converts the texts and calls the command's function only when all of them are
 * numbers.
 */
#include "cli/Batch.h"

#include "cli/Messages.h"
#include "cli/Streams.h"
#include "core/Calculator.h"

#include <algorithm>
#include <ostream>

namespace cli {

namespace {

// The fields are views into line, so they last only as long as its text does. Runs of blanks count
// as one separator: " 3\t 4 " gives "3" and "4", and a blank line gives no fields.
TValues Fields(std::string_view line) {
    TValues fields;
    size_t pos = 0;
    while (true) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string_view::npos) {
            return fields;
        }
        // The last field has no blank after it; the npos found then is brought down to the line's
        // size, so the next search starts at the end and finishes the loop.
        const size_t end = std::min(line.find_first_of(" \t", pos), line.size());
        fields.emplace_back(line.substr(pos, end - pos));
        pos = end;
    }
}

// StrToInt's rules and message; the message names at most the start of the
// text, and names the first value that is no number.
TResult Compute(TCompute compute, const TValues& values) {
    std::vector<int32_t> numbers;
    for (const std::string_view text : values) {
        const std::optional<int32_t> number = core::TryStrToInt(text);
        if (!number) {
            return Failed(core::EConvertError::MessageFor(core::VisibleText(text)));
        }
        numbers.push_back(*number);
    }
    return compute(numbers, values);
}

int RunBatch(const TInvocation& invocation, size_t valueCount, TCompute compute) {
    int status = 0;
    TLineReader lines(invocation.In);
    TLineReader::TLine line;
    // A failed write ends the run: nothing after it could reach the reader.
    for (size_t number = 1; invocation.Out && lines.ReadLine(line); ++number) {
        const TValues fields = Fields(line.Text);
        TResult result;
        if (line.HalfCharacter) {
            result = Failed(_("ends in half a UTF-16 character"));
        } else if (fields.size() != valueCount && !fields.empty()) {
            result = Failed(Format(_("expected {0} values, found {1}"),
                                   {std::to_string(valueCount), std::to_string(fields.size())}));
        } else if (!fields.empty()) {
            result = Compute(compute, fields);
        }
        // A blank record, or one refused above, still writes an empty line, which keeps line N of
        // the output beside line N of the input.
        invocation.Out << result.Line << '\n';
        if (result.Failure) {
            invocation.Err << Format(_("line {0}: {1}"), {std::to_string(number), *result.Failure})
                           << '\n';
            // One failed record sets the status for the whole run, but the records after it are
            // still computed.
            status = 1;
        }
    }
    return status;
}

} // namespace

TResult Failed(std::string message) {
    return {{}, std::move(message)};
}

int RunOnValues(const TInvocation& invocation, size_t valueCount, TCompute compute) {
    const std::vector<std::string>& operands = invocation.Settings.Operands;
    // This comes before the count is checked, so a lone "-" means standard input even for a
    // command of one value.
    if (operands.empty() || (operands.size() == 1 && operands[0] == "-")) {
        return RunBatch(invocation, valueCount, compute);
    }
    if (operands.size() != valueCount) {
        return Misuse(invocation.Err, Format(_("{0} takes {1} values"),
                                             {invocation.Name, std::to_string(valueCount)}));
    }
    const TResult result = Compute(compute, {operands.begin(), operands.end()});
    if (result.Failure) {
        invocation.Err << "needlevel: " << *result.Failure << '\n';
        return 1;
    }
    invocation.Out << result.Line << '\n';
    return 0;
}

} // namespace cli
