// check: the records whose Need and NeedLevel look wrong, and with --key the
// records whose key another's repeats, one finding a line on the output,
// then a summary on standard error.
#include "cli/Kinds.h"
#include "cli/Messages.h"
#include "cli/Sql.h"
#include "cli/TableCommand.h"
#include "core/Calculator.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

namespace {

// What a half that should hold a class is checked against, with the
// finding's words looked up once for the whole table: the finding's text is
// the half's own, "the low half of NeedLevel ...".
class TClassCheck {
public:
    explicit TClassCheck(const char* finding) : finding_(_(finding)) {}

    void Check(TTableRun& run, const TRecord& record, int32_t need, int32_t value) {
        if (IsClass(value)) {
            return;
        }
        run.Findings.Report(
            record, Format(finding_, {core::IntToStr(need), allowed_, core::IntToStr(value)}));
    }

private:
    static std::string Allowed(const std::vector<int32_t>& classes) {
        std::vector<std::string> allowed;
        for (const int32_t number : classes) {
            allowed.push_back(core::IntToStr(number));
        }
        return ListOf(allowed, TJoin::Or);
    }

    // The classes are a few small numbers, looked up for many records by a bit each.
    static uint64_t SmallClasses(const std::vector<int32_t>& classes) {
        uint64_t bits = 0;
        for (const int32_t number : classes) {
            bits |= number >= 0 && number < 64 ? uint64_t{1} << number : 0;
        }
        return bits;
    }

    bool IsClass(int32_t value) const {
        if (value >= 0 && value < 64) {
            return (smallClasses_ >> value & 1u) != 0;
        }
        return std::find(classes_.begin(), classes_.end(), value) != classes_.end();
    }

    const char* finding_;
    std::vector<int32_t> classes_ = ClassNumbers();
    uint64_t smallClasses_ = SmallClasses(classes_);
    std::string allowed_ = Allowed(classes_);
};

constexpr const char* LowClassFinding =
    N_("the low half of NeedLevel is a class under Need {0}: {1}, not {2}");
constexpr const char* HighClassFinding =
    N_("the high half of NeedLevel is a class under Need {0}: {1}, not {2}");

class TCheck : public TTableCommand {
public:
    TRecordOutput::TMode Mode(const TSettings&) const override {
        return TRecordOutput::TMode::Findings;
    }
    TFieldCountRule FieldCountRule() const override { return TFieldCountRule::Report; }

    void Header(TTableRun& run) override {
        if (const std::optional<std::string>& key = run.Reader.Options().KeyColumn) {
            keyColumn_ = run.Reader.FindColumn(*key);
        }
    }

    void Record(TTableRun& run, const TClassifiedRecord& classified) override {
        CheckKey(run, classified.Record);
        if (classified.Class != TClassifiedRecord::TClass::Kinds) {
            return;
        }
        const TRequirement& requirement = classified.Requirement;
        const core::TNeedLevelHalves halves = core::UnpackNeedLevel(requirement.Level);
        if (classified.Code->LowIsClass) {
            lowClass_.Check(run, classified.Record, requirement.Need, halves.low);
        }
        if (classified.Code->HighIsClass) {
            highClass_.Check(run, classified.Record, requirement.Need, halves.high);
        }
    }

    TCounts Counts(const TTableRun& run) const override {
        return {{N_("checked"), run.Counted(TClassifiedRecord::TClass::Kinds)},
                {N_("with other codes"), run.Counted(TClassifiedRecord::TClass::OtherCode)}};
    }

private:
    // A key that an earlier record has too, as a database may compare them,
    // would make --sql change the wrong rows.
    void CheckKey(TTableRun& run, const TRecord& record) {
        if (!keyColumn_) {
            return;
        }
        const TFieldText key = run.Reader.Field(record, *keyColumn_);
        if (key.Kind != TFieldText::TKind::Text) {
            return;
        }
        if (const auto clash = keys_.Add(key.Text, record.Line, false)) {
            run.Findings.Report(record, ClashMessage(key.Text, *clash));
        }
    }

    std::optional<size_t> keyColumn_;
    TKeyRegister keys_;
    TClassCheck lowClass_{LowClassFinding};
    TClassCheck highClass_{HighClassFinding};
};

int Run(const TInvocation& invocation) {
    TCheck check;
    return RunTableCommand(invocation, check);
}

} // namespace

extern const TCommand CheckCommand{
    .Name = "check",
    .Operands = "[OPTIONS] [FILE]",
    .Summary = N_("the records that look wrong, one FILE:LINE: message a line on the output\n"
                  "(a Need or NeedLevel that is not a plain integer as a database reads it, a\n"
                  "class half that is no class, a record with another number of fields, with\n"
                  "--key a key another record has too, as a database may compare them);\n"
                  "the summary goes to standard error"),
    .Run = Run,
};

} // namespace cli
