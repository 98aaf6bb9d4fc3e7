#include "sipmsg/helpers.h"

#include <gtest/gtest.h>

#include "core/syscfg.h"

namespace qnz::test {
namespace {

TEST(TimeZone, IsASignedNumberOfHoursOrElseZero) {
    const std::pair<const char*, int> cases[] = {
        {"TZ=+8", 8}, {"TZ=GMT+8", 8}, {"TZ=GMT-5", -5}, {"TZ=-24", -24},         {"TZ=GMT+25", 0},
        {"TZ=8", 0},  {"TZ=UTC+8", 0}, {"TZ=GMT", 0},    {"TZ=--99999999999", 0}, {"", 0},
    };
    for (const auto& [store, hours] : cases) {
        ASSERT_EQ(syscfg_parse(store, "test"), 0);
        EXPECT_EQ(get_timezone(), hours) << store;
    }
}

}  // namespace
}  // namespace qnz::test
