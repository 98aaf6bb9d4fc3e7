#include "nat/stun.h"

#include <gmock/gmock.h>

#include "core/bytes.h"
#include "nat/stun_util.h"
#include "support/hex.h"
#include "support/log_capture.h"

namespace qnz::test {
namespace {

const std::string MAPPED = "0001 0008 0001 9c40 c0000207 ";
constexpr StunAddress4 MAPPED_ADDRESS{40000, 0xc0000207};

std::string response(const std::string& attributes_hex) {
    std::string attributes = from_hex(attributes_hex), bytes = from_hex("0101");
    put_be16(bytes, attributes.size());
    return bytes + std::string(16, '\0') + attributes;
}

std::string zeros(size_t count) {
    return std::string(2 * count, '0');
}

class Stun : public testing::Test {
protected:
    log_capture log;
    StunMsg msg;
};

TEST_F(Stun, BindingRequestHasAFreshId) {
    msg = stunBuildReqSimple("", false, false, 0);
    std::string id(msg.msgHdr.id.begin(), msg.msgHdr.id.end());
    EXPECT_EQ(stunEncodeMessage(msg, "", true), from_hex("0001 0008") + id + from_hex("0003 0004 00000000"));
    EXPECT_EQ(log.out(), "Encoding stun message: \nEncoding ChangeRequest: 0\n");
    EXPECT_NE(id.substr(0, 8), id.substr(8));
    EXPECT_NE(stunBuildReqSimple("", false, false, 0).msgHdr.id, msg.msgHdr.id);

    msg = stunBuildReqSimple("odd", false, true, 0x1ab);
    EXPECT_EQ(msg.msgHdr.id[0], 0xab);
    EXPECT_EQ(msg.changeRequest, 4u);
    EXPECT_FALSE(stunEncodeMessage(msg, "", false));
}

TEST_F(Stun, EveryAttributeIsReadAndWrittenBack) {
    const std::string wire =
        response(MAPPED +
                 "0002 0008 0001 0002 02020202  0003 0004 00000006"
                 "0004 0008 0001 0004 04040404  0005 0008 0001 0005 05050505"
                 "0006 0004 75736572  0007 0008 68756e7465723221  0009 0008 0000 04 14 6e6f7065"
                 "000a 0004 0022 0023  000b 0008 0001 000b 0b0b0b0b"
                 "0008 0014 686d61632d6e6f742d696d706c656d656e746564");
    ASSERT_TRUE(stunParseMessage(wire, msg, true));
    EXPECT_EQ(msg.mappedAddress, MAPPED_ADDRESS);
    EXPECT_EQ(msg.reflectedFrom, (StunAddress4{11, 0x0b0b0b0b}));
    EXPECT_EQ(stunEncodeMessage(msg, "key", true), wire);
    EXPECT_TRUE(log.contains("mappedAddress is 192.0.2.7:40000\n"));
    EXPECT_TRUE(log.contains("Error = 4 20 nope\n"));
    EXPECT_FALSE(log.contains("hunter2"));
}

TEST_F(Stun, AFaultFailsTheParseButKeepsWhatCameBefore) {
    const std::pair<std::string, const char*> cases[] = {
        {"0022 0000", "Unknown attribute: 22"},
        {"0004", "claims attribute is larger"},
        {"8022 0008 00000000", "claims attribute is larger than size of message (attribute type=8022)"},
        {"0001 0008 0002 0001 01010101", "ipv6 not supported\nproblem parsing MappedAaddress"},
        {"0004 0008 0009 0001 01010101", "bad address family: 9"},
        {"0005 0004 00010001", "hdrlen wrong for Address"},
        {"0003 0000", "hdr length = 0 expecting 4"},
        {"0006 0006" + zeros(6), "Bad length string 6"},
        {"0007 0100" + zeros(256), "String is too large"},
        {"0008 0010" + zeros(16), "MessageIntegrity must be 20 bytes"},
        {"0009 0002 0000", "problem parsing ErrorCode"},
        {"0009 0104" + zeros(260), "head on Error too large"},
        {"000a 0014" + zeros(20), "problem parsing UnknownAttribute"},
    };
    for (auto& [attribute, diagnostic] : cases) {
        log.clear();
        EXPECT_FALSE(stunParseMessage(response(MAPPED + attribute), msg, true)) << attribute;
        EXPECT_THAT(log.out(), testing::HasSubstr(diagnostic));
        EXPECT_EQ(msg.mappedAddress, MAPPED_ADDRESS);
    }
    EXPECT_TRUE(stunParseMessage(response("8022 0003 616263" + MAPPED), msg, false));
    EXPECT_EQ(msg.mappedAddress, MAPPED_ADDRESS);
}

TEST_F(Stun, AMalformedMessageYieldsNoAddress) {
    for (const std::string& wire : {response(MAPPED).substr(0, 19), response(MAPPED) + "8 bytes.",
                                    response("0001 0008 0002 9c40 c0000207")}) {
        EXPECT_FALSE(stunParseMessage(wire, msg, false));
        EXPECT_FALSE(msg.mappedAddress);
    }
}

TEST_F(Stun, ServerNames) {
    const std::pair<const char*, int> cases[] = {{"192.0.2.7", 3478},
                                                 {"192.0.2.7:1024", 1024},
                                                 {"192.0.2.7:5x", 3478},
                                                 {"192.0.2.7:1023", 0},
                                                 {"192.0.2.7:65535", 0}};
    for (auto [text, port] : cases) {
        auto expected = StunAddress4{static_cast<std::uint16_t>(port), 0xc0000207};
        EXPECT_EQ(stunParseServerName(text), port ? std::optional(expected) : std::nullopt) << text;
    }
}

TEST_F(Stun, CredentialsAndInterfaces) {
    auto [username, password] = stunGetUserNameAndPassword(0xc0000207);
    EXPECT_THAT(username, testing::MatchesRegex("c0000207:[0-9a-f]{8}:[0-9a-f]{8}:[0-9a-f]{40}"));
    EXPECT_THAT(password, testing::MatchesRegex("[0-9a-f]{40}"));
    EXPECT_THAT(stunFindLocalInterfaces(16), testing::Not(testing::Contains(0x7f000001u)));
}

}  // namespace
}  // namespace qnz::test
