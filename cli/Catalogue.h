#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cli {

// A catalogue as msgfmt writes it (the GNU .mo format): a header, then two
// tables of (length, offset) pairs, the messages' own sorted by their bytes,
// so that a message is found by a binary search, and their translations in
// the same order. Where the system has no gettext (mingw-w64, Emscripten),
// the program carries msgfmt's catalogue and reads it here.
class TCatalogue {
public:
    // The catalogue in data, which must outlive it; nothing when data is
    // not one.
    static std::optional<TCatalogue> Of(std::string_view data);

    // The translation of a message (for a plural, its first form: Chinese
    // has one), or nothing.
    const char* Find(const char* message) const;

private:
    explicit TCatalogue(std::string_view data) : data_(data) {}

    uint32_t Word(size_t at) const;
    const char* Text(size_t table, size_t index) const;

    std::string_view data_;
};

// The catalogue _() and NGettext() look messages up in from now on, or none
// for the messages as they are written.
void UseCatalogue(std::optional<TCatalogue> catalogue);

} // namespace cli
