#include "cli/Messages.h"

#include <algorithm>
#include <cstddef>

namespace cli {

namespace {

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

} // namespace

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    // Room for the whole text at once: a finding for many records is made this way each time.
    size_t room = pattern.size();
    for (const std::string_view value : values) {
        room += value.size();
    }
    text.reserve(room);
    for (size_t i = 0; i < pattern.size(); ++i) {
        // What lies before the next brace is the pattern's own text.
        const size_t brace = std::min(pattern.find('{', i), pattern.size());
        text.append(pattern.substr(i, brace - i));
        i = brace;
        if (i == pattern.size()) {
            break;
        }
        if (pattern.substr(i, 2) == "{{") {
            text += '{';
            ++i;
            continue;
        }
        const bool placeholder = pattern[i] == '{' && i + 2 < pattern.size() &&
                                 pattern[i + 1] >= '0' && pattern[i + 1] <= '9' &&
                                 pattern[i + 2] == '}';
        const size_t index = placeholder ? static_cast<size_t>(pattern[i + 1] - '0') : 0;
        if (placeholder && index < values.size()) {
            text += values.begin()[index];
            i += 2;
            continue;
        }
        text += pattern[i];
    }
    return text;
}

std::string ListOf(const std::vector<std::string>& items, TJoin join) {
    if (items.empty()) {
        return {};
    }
    std::string head = items[0];
    for (size_t i = 1; i + 1 < items.size(); ++i) {
        // TRANSLATORS: a list of names, values or options, and one more of them.
        head = Format(_("{0}, {1}"), {head, items[i]});
    }
    if (items.size() == 1) {
        return head;
    }
    // TRANSLATORS: the last two of a list of names, values or options.
    return Format(join == TJoin::And ? _("{0} and {1}") : _("{0} or {1}"), {head, items.back()});
}

size_t DisplayWidth(std::string_view text) {
    size_t width = 0;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length && i + k < text.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        width += IsWide(c) ? 2 : 1;
        i += length;
    }
    return width;
}

} // namespace cli
