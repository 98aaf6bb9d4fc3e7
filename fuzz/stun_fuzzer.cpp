// A STUN datagram. What is read and written again must stay the same from then on.
#include "fuzzer.h"
#include "nat/stun.h"

namespace qnz::test {

void fuzz(std::string_view input) {
    StunMsg first, second;
    if (!stunParseMessage(input, first, true)) return;
    const auto written = stunEncodeMessage(first, "", true);
    if (!written) return;
    EXPECT_TRUE(stunParseMessage(*written, second, false));
    EXPECT_EQ(stunEncodeMessage(second, "", false), written);
}

}  // namespace qnz::test
