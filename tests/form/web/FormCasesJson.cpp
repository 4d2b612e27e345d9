// Writes the facts the form's own tests take from C++ for the page's browser
// tests, which read them: the window's layout (ui::Layout) and the failing
// and hostile texts with the error box each must show (tests/form/FormCases.h).
//
//     FormCasesJson OUTPUT.json

#include "tests/form/FormCases.h"
#include "ui/Layout.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace {

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            // The cast matters where char is signed: bytes of UTF-8 from 0x80 up would be negative
            // there and be escaped as control characters.
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            quoted += escape;
        } else {
            quoted += c; // UTF-8 as it is
        }
    }
    return quoted + '"';
}

// The value always comes out as a JSON string, so numbers are written without this.
std::string Field(std::string_view name, std::string_view text) {
    return Quoted(name) + ": " + Quoted(text);
}

std::string Layout() {
    std::string json = "{\"client\": [" + std::to_string(ui::ClientWidth) + ", " +
                       std::to_string(ui::ClientHeight) + "],\n \"controls\": [";
    // Goes before each row and gains its comma after the first, so no comma trails the last row,
    // which JSON forbids.
    const char* separator = "\n  ";
    for (const widgets::TLayoutRow& row : ui::Layout) {
        const widgets::TBounds& b = row.Bounds;
        json += separator;
        // Bounds go out by position: left, top, width, height.
        json += "{" + Field("name", row.Name) + ", \"bounds\": [" + std::to_string(b.Left) + ", " +
                std::to_string(b.Top) + ", " + std::to_string(b.Width) + ", " +
                std::to_string(b.Height) + "], \"tabOrder\": " + std::to_string(row.TabOrder) + "}";
        separator = ",\n  ";
    }
    return json + "]}";
}

std::string Failures() {
    std::string json = "[";
    const char* separator = "\n  ";
    for (const tests::TFailureCase& row : tests::FormFailures) {
        json += separator;
        json += "{" + Field("name", row.name) + ", " + Field("low", row.low) + ", " +
                Field("high", row.high) + ", " + Field("needLevel", row.needLevel) + ", " +
                Field("button", row.button) + ", " + Field("message", row.message) + "}";
        separator = ",\n  ";
    }
    return json + "]";
}

std::string HostileTexts() {
    std::string json = "[";
    const char* separator = "\n  ";
    for (const tests::THostileTextCase& row : tests::HostileTexts) {
        json += separator;
        // The message is worked out from the row by ExpectedMessage, not read from a field as in
        // Failures.
        json += "{" + Field("name", row.name) + ", " + Field("text", row.text) + ", " +
                Field("message", tests::ExpectedMessage(row)) + "}";
        separator = ",\n  ";
    }
    return json + "]";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: FormCasesJson OUTPUT.json\n", stderr);
        return 2;
    }
    // Binary keeps each line feed as one byte on Windows too.
    std::ofstream out(argv[1], std::ios::binary);
    out << "{\"layout\": " << Layout() << ",\n\"failures\": " << Failures()
        << ",\n\"hostileTexts\": " << HostileTexts() << "}\n";
    // Closing flushes what is still buffered, so the check after it catches a late write error as
    // well as a failed open.
    out.close();
    if (!out) {
        std::fprintf(stderr, "FormCasesJson: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
