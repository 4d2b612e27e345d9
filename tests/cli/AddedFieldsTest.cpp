#include "cli/Kinds.h"
#include "cli/TableCommand.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char Untouched = '#';

std::string Written(const char* begin, const char* end) {
    return std::string(begin, end);
}

// Every 16-bit half, each digit count and each digit in every place: the
// fixed-point steps that make the digits have no other case to go wrong in.
TEST(AddedFields, WritesEveryHalfAsItsDigitsWithinTheRoomOfANumber) {
    for (uint32_t value = 0; value <= 0xFFFF; ++value) {
        std::array<char, cli::NumberFieldLength + 4> room{};
        room.fill(Untouched);
        const char* const end = cli::PutHalfField<cli::TAsciiForm::Byte>(
            room.data(), '\t', static_cast<uint16_t>(value));
        ASSERT_EQ(Written(room.data(), end), "\t" + std::to_string(value));
        ASSERT_EQ(std::string_view(room.data() + cli::NumberFieldLength, 4),
                  std::string(4, Untouched))
            << value;
    }
}

TEST(AddedFields, WritesHalvesInUtf16AsTheirDigitsWidened) {
    for (const uint16_t value : {0, 9, 10, 99, 100, 9999, 10000, 65535}) {
        std::array<char, 2 * cli::NumberFieldLength> room{};
        const char* const end =
            cli::PutHalfField<cli::TAsciiForm::Utf16Big>(room.data(), ',', value);
        std::string widened;
        for (const char c : "," + std::to_string(value)) {
            widened.append(1, '\0').append(1, c);
        }
        EXPECT_EQ(Written(room.data(), end), widened) << value;
    }
}

// Each length a short copy takes another way for, and no byte past it written.
TEST(AddedFields, CopiesShortTextsWholeAndNothingPastThem) {
    const std::string_view text = "0123456789abcdefXYZ";
    for (size_t size = 0; size <= 16; ++size) {
        std::array<char, 20> room{};
        room.fill(Untouched);
        const char* const end = cli::PutShort(room.data(), text.substr(0, size));
        EXPECT_EQ(Written(room.data(), end), text.substr(0, size));
        EXPECT_EQ(Written(end, room.data() + room.size()),
                  std::string(room.size() - size, Untouched));
    }
}

// The table of codes made when compiling, against the kinds themselves: the
// kinds of each code in the table's order, and which fit with each high half
// where a kind presets it (code 45's classes, and one that is none).
TEST(CodeKinds, HasEachCodesKindsAndFitsThemAsTheirPresetsSay) {
    for (int32_t need = -1; need <= cli::CodeCount; ++need) {
        std::vector<const core::TRequirementKind*> expected;
        for (const core::TRequirementKind& kind : core::RequirementKinds) {
            if (kind.NeedCode == std::to_string(need)) {
                expected.push_back(&kind);
            }
        }
        const cli::TCodeKinds& code = cli::CodeKinds(need);
        EXPECT_EQ(std::vector(code.Kinds.begin(), code.Kinds.end()), expected) << need;
        for (const uint16_t high : {0, 1, 2, 3, 40}) {
            uint32_t fitting = 0;
            for (const core::TRequirementKind* kind : expected) {
                if (!kind->HighPreset || *kind->HighPreset == std::to_string(high)) {
                    fitting |= 1u << (kind - core::RequirementKinds.data());
                }
            }
            EXPECT_EQ(cli::FittingKinds(need, {7, high}), fitting) << need << " " << high;
        }
    }
}

} // namespace
