#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/syscfg.h"
#include "mg/codec_preference.h"
#include "mg/mg_map.h"
#include "mg/rfc2833.h"

namespace qnz::test {
namespace {

using namespace std::string_literals;

std::string preferred(int account) {
    std::string names;
    for (const media_fmt& fmt : build_mg_info(account, "list").formats) names += fmt.name + " ";
    return names;
}

TEST(CodecPreference, FollowsTheAccountsText) {
    const std::pair<std::string, const char*> cases[] = {
        {"g729, ulaw:alaw gsm", "g729 ulaw alaw gsm "},
        {"gsm,gsm, g729ab", "gsm g729ab "},
        {"g723 ULAW !alaw alaw", "alaw "},
        {std::string(70, 'x') + "ulaw,gsm", "gsm "},
        {"g729;ulaw", "g729 "},
        {"g729,,ulaw", "g729 "},
        {"  ", ""},
    };
    gi_syscfg_type = SYSCFG_TYPE_SYSCFG;
    for (const auto& [text, expected] : cases) {
        ASSERT_EQ(syscfg_parse("P3_AUDIO_CODEC_PREFERENCE=" + text + "\n", "test"), 0);
        EXPECT_EQ(preferred(3), expected) << text;
    }
    EXPECT_EQ(preferred(4), "ulaw alaw g7231 g729 g729a g729ab gsm ");
    settings_reset();
}

TEST(CodecMap, FindsRowsByTheStartOfAName) {
    EXPECT_EQ(find_mg_item_by_sdp("pcma/8000/1"), find_mg_item_by_pt(8));
    EXPECT_STREQ(find_mg_item_by_mg("g7231")->sdp_name, "G723/8000");
    EXPECT_STREQ(find_mg_item_by_pt(18)->mg_name, "g729");
    EXPECT_FALSE(find_mg_item_by_sdp("G7291/8000"));
    EXPECT_FALSE(find_mg_item_by_mg("Ulaw"));
    EXPECT_FALSE(find_mg_item_by_pt(101));
}

TEST(CodecMap, TheFirstVariantOfEachListNamesTheCodec) {
    mg_map_clear();
    const mg_item* row = mg_map_use("g729a");
    ASSERT_TRUE(row);
    EXPECT_FALSE(mg_map_use("g729ab"));
    mg_map_reset();
    EXPECT_EQ(row->mg_format, "g729a");
    EXPECT_EQ(mg_map_use("g729ab"), row);
    EXPECT_EQ(row->mg_format, "g729ab");
}

TEST(TelephoneEvent, GrowsTwiceAndEndsThreeTimes) {
    rfc2833_event event = rfc2833_create_event('#').value();
    const std::pair<int, std::string> sequence[] = {
        {160, "\x0b\x07\x00\xa0"s}, {320, "\x0b\x07\x01\x40"}, {480, "\x0b\x87\x01\xe0"},
        {480, "\x0b\x87\x01\xe0"},  {480, "\x0b\x87\x01\xe0"}, {-1, "\x0b\x87\x01\xe0"},
    };
    std::string payload;
    for (const auto& [duration, bytes] : sequence) {
        EXPECT_EQ(rfc2833_fill_buffer(event, payload), duration);
        EXPECT_EQ(payload, bytes);
    }
}

TEST(TelephoneEvent, ExistsForTheTwelveKeysOnly) {
    EXPECT_EQ(rfc2833_create_event('5').value().event, 5);
    EXPECT_EQ(rfc2833_create_event('*').value().event, 10);
    for (char key : {'A', 'D', '\0'}) EXPECT_FALSE(rfc2833_create_event(key));
}

}  // namespace
}  // namespace qnz::test
