#pragma once

// The form's failures and hostile texts, as the tests of every back end use
// them: the form's own tests read these tables, and FormCasesJson writes
// them (and ui::Layout) out for the page's browser tests.

#include "tests/NamedRow.h"
#include "tests/Repeat.h"

#include <string>

namespace tests {

// With row 1 chosen: the three boxes typed, then the button clicked.
struct TFailureCase : TNamedRow {
    const char* low;
    const char* high;
    const char* needLevel;
    const char* button;
    const char* message;
};

inline const TFailureCase FormFailures[] = {
    {"bad_high_half", "1", "x", "7", "Button1", "'x' is not a valid integer value."},
    {"both_bad_names_low", " 5 ", "y", "7", "Button1", "' 5 ' is not a valid integer value."},
    {"bad_needlevel", "1", "2", "abc", "Button2", "'abc' is not a valid integer value."},
    {"needlevel_out_of_range", "1", "2", "4294967295", "Button2",
     "'4294967295' is not a valid integer value."},
    {"empty_needlevel", "1", "2", "", "Button2", "'' is not a valid integer value."},
    {"format_directives_shown_literally", "%s%n%x", "2", "7", "Button1",
     "'%s%n%x' is not a valid integer value."},
    {"chinese_text", "五", "2", "7", "Button1", "'五' is not a valid integer value."},
};

// With row 0 chosen: the text pasted into Edit4, then the split button clicked.
struct THostileTextCase : TNamedRow {
    std::string text;  // pasted into Edit4
    std::string shown; // as the error box names it
    // Isolated from the sentence, which a left-to-right mark then begins:
    // a text with right-to-left characters or bidirectional controls.
    bool isolated = false;
};

using namespace std::string_literals;

inline const THostileTextCase HostileTexts[] = {
    {"markup_stays_text", "<b>big</b><i>it</i>", "<b>big</b><i>it</i>"},
    {"image_tag_loads_nothing", R"(<img src="/usr/share/pixmaps/debian-logo.png">)",
     R"(<img src="/usr/share/pixmaps/debian-logo.png">)"},
    {"script_runs_nothing", R"(<script>document.title="x"</script>)",
     R"(<script>document.title="x"</script>)"},
    {"entity_stays_as_typed", "&lt;&amp;", "&lt;&amp;"},
    {"ampersand_is_no_mnemonic", "R&D", "R&D"},
    {"nul_shown", "1\0002"s, "1\\x002"},
    {"tab_shown", "1\t2", "1\\x092"},
    {"line_feed_shown", "1\n2", "1\\x0A2"},
    {"carriage_return_shown", "1\r2", "1\\x0D2"},
    {"c1_control_shown", "1\u00852", "1\\u00852"},
    {"right_to_left_override_shown", "\u202E12", "\\u202E12", true},
    {"right_to_left_text_keeps_the_sentence_left_to_right", "שלום 40", "שלום 40", true},
    {"arabic_after_digits_isolated", "12عدد", "12عدد", true},
    {"long_number_wraps_inside_the_box", Repeat("7", 250), Repeat("7", 200) + "…"},
    {"emoji_wrap_inside_the_screen", Repeat("😀", 300), Repeat("😀", 200) + "…"},
    {"chinese_wraps_inside_the_screen", Repeat("五", 300), Repeat("五", 200) + "…"},
    {"forty_thousand_digits_named_by_their_start", Repeat("7", 40'000), Repeat("7", 200) + "…"},
};

// The error box's text for a hostile text.
inline std::string ExpectedMessage(const THostileTextCase& row) {
    const std::string quoted =
        row.isolated ? "'\u2068" + row.shown + "\u2069'" : "'" + row.shown + "'";
    return (row.isolated ? "\u200E" : "") + quoted + " is not a valid integer value.";
}

} // namespace tests
