/*
 * Finds translations in a .mo catalogue held in memory and falls back to the message as written.
 * The catalogue set by UseCatalogue is shared by _ and NGettext. Find searches the sorted table of
 * messages, reading numbers with Word and strings with Text, and gives back pointers into the
 * catalogue's data rather than copies.
 */
#include "cli/Catalogue.h"

#include "cli/Messages.h"

#include <cstring>

namespace cli {

namespace {

// The catalogue chosen once, at the start, as gettext's binding is.
std::optional<TCatalogue> chosen;

} // namespace

void UseCatalogue(std::optional<TCatalogue> catalogue) {
    chosen = catalogue;
}

const char* _(const char* message) {
    const char* translation = chosen ? chosen->Find(message) : nullptr;
    return translation ? translation : message;
}

const char* NGettext(const char* singular, const char* plural, unsigned long count) {
    const char* translation = chosen ? chosen->Find(singular) : nullptr;
    return translation ? translation : count == 1 ? singular : plural;
}

std::optional<TCatalogue> TCatalogue::Of(std::string_view data) {
    TCatalogue catalogue(data);
    // Word reads in the machine's own byte order, so a catalogue written in the other order is
    // refused here, as is data under four bytes, whose first word reads as 0.
    if (catalogue.Word(0) != 0x950412DEu || catalogue.Word(4) != 0) {
        return std::nullopt;
    }
    return catalogue;
}

const char* TCatalogue::Find(const char* message) const {
    size_t low = 0;
    // The header has the number of messages at 8, the offset of their table at 12 and that of the
    // translations at 16.
    size_t high = Word(8);
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const char* original = Text(Word(12), middle);
        if (!original) {
            return nullptr;
        }
        const int order = std::strcmp(message, original);
        if (order == 0) {
            const char* translation = Text(Word(16), middle);
            // An empty translation counts as none, so the caller shows the message itself and not
            // a blank.
            return translation && *translation ? translation : nullptr;
        }
        if (order < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return nullptr;
}

uint32_t TCatalogue::Word(size_t at) const {
    uint32_t word = 0;
    if (at + sizeof word <= data_.size()) {
        std::memcpy(&word, data_.data() + at, sizeof word);
    }
    return word;
}

// The string of a table's entry, which msgfmt ends with a NUL.
const char* TCatalogue::Text(size_t table, size_t index) const {
    const size_t length = Word(table + 8 * index);
    const size_t offset = Word(table + 8 * index + 4);
    // The length is compared with what is left after the offset, so no sum can overflow, and one
    // byte is kept for the NUL: in 10 bytes, a string at offset 6 may have 3 characters.
    if (offset >= data_.size() || length >= data_.size() - offset ||
        data_[offset + length] != '\0') {
        return nullptr;
    }
    return data_.data() + offset;
}

} // namespace cli
