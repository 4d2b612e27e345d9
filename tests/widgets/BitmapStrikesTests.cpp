#include "tests/NamedRow.h"
#include "widgets/BitmapStrikes.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// An EBLC table with a strike for each size given, as a face carries them.
std::vector<uint8_t> TableOfStrikes(std::initializer_list<uint8_t> sizes) {
    std::vector<uint8_t> table{0, 2, 0, 0, 0, 0, 0, static_cast<uint8_t>(sizes.size())};
    for (const uint8_t size : sizes) {
        std::vector<uint8_t> strike(48);
        strike[44] = 0;    // across, which faces have the same; 0 here, to tell the two apart
        strike[45] = size; // down
        table.insert(table.end(), strike.begin(), strike.end());
    }
    return table;
}

struct StrikeCase : tests::TNamedRow {
    std::vector<uint8_t> table;
    int pixels;
    bool found;
};

const StrikeCase StrikeCases[] = {
    {"first_strike", TableOfStrikes({12, 16}), 12, true},
    {"last_strike", TableOfStrikes({12, 16}), 16, true},
    {"between_strikes", TableOfStrikes({12, 16}), 13, false},
    {"no_strikes", TableOfStrikes({}), 12, false},
    {"no_table", {}, 12, false},
    {"header_cut", {0, 2, 0, 0}, 12, false},
    // A count that promises more strikes than the table holds reads only those it has.
    {"count_beyond_the_table",
     [] {
         std::vector<uint8_t> table = TableOfStrikes({12});
         table[7] = 200;
         return table;
     }(),
     12, true},
    {"strike_cut_short",
     [] {
         std::vector<uint8_t> table = TableOfStrikes({12});
         table.resize(table.size() - 1);
         return table;
     }(),
     12, false},
};

class BitmapStrike : public testing::TestWithParam<StrikeCase> {};

TEST_P(BitmapStrike, IsFoundByItsPixelsDown) {
    EXPECT_EQ(widgets::HasBitmapStrike(GetParam().table, GetParam().pixels), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(, BitmapStrike, testing::ValuesIn(StrikeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
