#include "sipmsg/digest.h"

#include <gtest/gtest.h>

namespace qnz::test {
namespace {

// The first row is the example of RFC 2617 section 3.5; the others were worked out with another MD5.
TEST(Digest, GivesTheKnownAnswers) {
    constexpr char nonce[] = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    constexpr char cnonce[] = "0a4f113b";
    constexpr char empty_body[] = "d41d8cd98f00b204e9800998ecf8427e";
    const struct {
        const char *algorithm, *qop, *response;
    } cases[] = {
        {"MD5", "auth", "6629fae49393a05397450978507c4ef1"},
        {"", "", "670fd8c2df070c60b045671b8b24ff02"},
        {"", "auth-int", "5e6610ecf9ba3017a4870ad48e3ad30b"},
        {"MD5-sess", "auth", "68c13aa36c0e5ab2e1e1e684dacc873b"},
    };
    for (const auto& [algorithm, qop, response] : cases) {
        const std::string ha1 =
            DigestCalcHA1(algorithm, "Mufasa", "testrealm@host.com", "Circle Of Life", nonce, cnonce);
        EXPECT_EQ(
            DigestCalcResponse(ha1, nonce, "00000001", cnonce, qop, "GET", "/dir/index.html", empty_body),
            response);
    }
}

}  // namespace
}  // namespace qnz::test
