#include "core/text.h"

#include <gmock/gmock.h>

#include <climits>

#include "core/address.h"
#include "core/bytes.h"
#include "core/md5.h"

namespace qnz::test {
namespace {

TEST(Text, NumbersSaturate) {
    EXPECT_EQ(to_int(" -12abc"), -12);
    EXPECT_EQ(to_int("4294967297"), INT_MAX);
    EXPECT_EQ(to_int("-99999999999999999999999"), INT_MIN);
    EXPECT_EQ(to_int(std::string_view("123", 2)), 12);
    EXPECT_EQ(to_uint("0x3e8"), 1000u);
    EXPECT_EQ(to_uint("010"), 8u);
    EXPECT_EQ(to_uint("4294967297"), UINT32_MAX);
}

TEST(Text, CutsAndCleans) {
    EXPECT_EQ(trim(" \t a b\r\n"), "a b");
    EXPECT_EQ(trim(" \r\n"), "");
    EXPECT_EQ(one_line("caf\xc3\xa9\r\nx"), "caf\xc3\xa9  x");
    std::string_view rest = "a,,b";
    for (auto expected : {"a", "", "b", ""}) EXPECT_EQ(next_token(rest, ','), expected);
}

TEST(Bytes, KeepTheirOrderAndNeverReadPastTheEnd) {
    std::string record;
    put_be16(record, 0x8182);
    put_le16(record, 0x8384);
    put_be32(record, 0x85868788);
    put_le32(record, 0x898a8b8c);
    put_u8(record, 0xff);
    EXPECT_EQ(CvtHex(record), "81828483858687888c8b8a89ff");

    byte_reader reader(record);
    EXPECT_EQ(reader.be16(), 0x8182);
    EXPECT_EQ(reader.le16(), 0x8384);
    EXPECT_EQ(reader.be32(), 0x85868788);
    EXPECT_EQ(reader.le32(), 0x898a8b8c);
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(reader.be16(), 0);
    EXPECT_FALSE(reader.ok());
}

TEST(Md5, MatchesRfc1321) {
    EXPECT_EQ(CvtHex(MD5({})), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(CvtHex(MD5("abc")), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Address, IsDottedWithAnOptionalPort) {
    const std::pair<const char*, const char*> cases[] = {
        {"10.0.0.1", "10.0.0.1:5060"}, {"10.0.0.1:7000", "10.0.0.1:7000"}, {"10.0.0.1:65537", "10.0.0.1:1"},
        {"/tmp/x:1", "none"},          {"example.test", "none"},           {"", "none"},
    };
    for (auto [text, expected] : cases) {
        const auto address = parse_sockaddr_in(text);
        EXPECT_EQ(address ? endpoint_text(*address) : "none", expected);
    }
}

}  // namespace
}  // namespace qnz::test
