// Times a large paste into the form's first box as a person makes it: the
// digits put on the clipboard, a click in the box, its text selected and
// Ctrl+V pressed, until the box holds every digit. The form is the program's
// own, driven through the form tests' driver, so that the clicks and keys
// take the toolkit's real input path (Qt's events as QTest sends them; on
// Windows, SendInput) and nothing is timed that a person's paste would skip.
//   PasteTimer ROUNDS LENGTH...
// Each round pastes each length once, in a new random order, into a fresh
// form, and prints "ROUND LENGTH MILLISECONDS" for it; a paste that leaves
// the box holding anything else is named on standard error, with status 1.

#include "tests/form/FormDriver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

struct TOptions {
    int Rounds = 0;
    std::vector<size_t> Lengths;
};

std::optional<size_t> PositiveNumber(const char* text) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || value == 0 || *text == '-') {
        return std::nullopt;
    }
    return static_cast<size_t>(value);
}

std::optional<TOptions> ParseOptions(int argc, char** argv) {
    if (argc < 3) {
        return std::nullopt;
    }
    TOptions options;
    const std::optional<size_t> rounds = PositiveNumber(argv[1]);
    if (!rounds || *rounds > 1000) {
        return std::nullopt;
    }
    options.Rounds = static_cast<int>(*rounds);
    for (int i = 2; i < argc; ++i) {
        const std::optional<size_t> length = PositiveNumber(argv[i]);
        if (!length) {
            return std::nullopt;
        }
        options.Lengths.push_back(*length);
    }
    return options;
}

// Digits as a column of numbers copied together would give them, not one
// digit repeated, which a text layout might draw from one cached glyph run.
std::string Digits(size_t length) {
    std::string digits(length, '0');
    for (size_t i = 0; i < length; ++i) {
        digits[i] = static_cast<char>('0' + (i * 7 + 3) % 10);
    }
    return digits;
}

// Milliseconds from the clipboard's filling until the box holds the digits,
// or nothing when it holds something else.
std::optional<double> TimePaste(const std::string& digits) {
    const std::unique_ptr<tests::TFormDriver> driver = tests::StartForm();
    widgets::TEdit& box = driver->Form().Edit1;
    const auto start = std::chrono::steady_clock::now();
    driver->Paste(box, digits);
    const auto end = std::chrono::steady_clock::now();
    if (box.Text() != digits) {
        std::fprintf(stderr, "PasteTimer: the box holds %zu characters after a paste of %zu\n",
                     box.Text().size(), digits.size());
        return std::nullopt;
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

int Run(const TOptions& options) {
    std::mt19937 random{std::random_device{}()};
    std::vector<size_t> order = options.Lengths;
    for (int round = 1; round <= options.Rounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (const size_t length : order) {
            const std::optional<double> milliseconds = TimePaste(Digits(length));
            if (!milliseconds) {
                return 1;
            }
            std::printf("%d %zu %.1f\n", round, length, *milliseconds);
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<TOptions> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: PasteTimer ROUNDS LENGTH...\n");
        return 2;
    }
    try {
        return Run(*options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "PasteTimer: %s\n", error.what());
        return 1;
    }
}
