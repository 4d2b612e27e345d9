// The reader's GB18030 check against Windows' own code page 936 decoder,
// asked straight, where the system has no GB18030 (Wine) and reads tables
// as GBK.

#include "cli/Encoding.h"

#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

bool CodePage936Takes(const std::string& text) {
    return MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, text.data(),
                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

TEST(CodePage936, EveryTwoByteSequenceAsTheCodePageReadsIt) {
    if (cli::ChineseEncodingName() == "GB18030") {
        GTEST_SKIP() << "this system reads tables as GB18030";
    }
    std::string disagreement;
    for (unsigned first = 0; first < 256 && disagreement.empty(); ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            const std::string pair{static_cast<char>(first), static_cast<char>(second)};
            // A lone 0x80 is the euro sign, whatever the code page makes of it.
            const bool expected =
                first == 0x80 ? CodePage936Takes(pair.substr(1)) : CodePage936Takes(pair);
            if (cli::IsValidGb18030(pair) != expected) {
                disagreement = std::to_string(first) + " " + std::to_string(second);
                break;
            }
        }
    }
    EXPECT_EQ(disagreement, "");
}

} // namespace
