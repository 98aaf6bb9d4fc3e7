#include "phone/stored.h"

#include <gtest/gtest.h>

namespace qnz::test {
namespace {

struct record {
    msec deadline;
    std::string call_id;
    std::string cseq;
    int serial = 0;
};

class StoredList : public testing::Test {
protected:
    record& push(msec deadline, std::string call_id, std::string cseq = "1") {
        return list.push(
            std::make_unique<record>(record{deadline, std::move(call_id), std::move(cseq), ++pushed}));
    }

    // The latest record of the request, looking at no more than two.
    void expect_latest(const std::string& call_id, const std::string& cseq, int serial) {
        int looked_at = 0;
        const record* found = list.find(call_id, cseq, [&](const record&) { return ++looked_at, true; });
        ASSERT_TRUE(found);
        EXPECT_EQ(found->serial, serial);
        EXPECT_LE(looked_at, 2);
    }

    stored_list<record> list;
    int pushed = 0;
};

// The cost of a datagram must not grow with the number of calls that are remembered.
TEST_F(StoredList, LooksOnlyAtTheRecordsOfOneCall) {
    for (int i = 0; i < 2'000; ++i) push(i, "call-" + std::to_string(i % 1'000));
    expect_latest("call-7", "1", 1'008);
    EXPECT_EQ(list.find("call-7", "1", [](const record& r) { return r.serial == 8; })->serial, 8);
    EXPECT_FALSE(list.find("call-x", "1", [](const record&) { return true; }));

    int looked_at = 0;
    const record* expired = list.first_expired(5, [&](const record& r) { return ++looked_at, r.serial < 3; });
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->serial, 3) << "the oldest of those not held back";
    EXPECT_EQ(looked_at, 3);
    looked_at = 0;
    EXPECT_FALSE(list.first_expired(2, [&](const record&) { return ++looked_at, true; }));
    EXPECT_EQ(looked_at, 2) << "nothing beyond the first unexpired";
}

// A peer that sends request after request in one call, or a stranger who repeats one Call-ID, must not make
// each datagram of that call look at all of them, nor each record that goes.
TEST_F(StoredList, LooksOnlyAtTheRecordsOfOneRequestOfACall) {
    for (int i = 0; i < 2'000; ++i) push(i, "flood", std::to_string(i % 1'000));
    expect_latest("flood", "7", 1'008);
    const auto any = [](const record&) { return true; };
    EXPECT_FALSE(list.find("flood", "7 ", any)) << "the numbers are compared as texts";
    EXPECT_FALSE(list.find("other", "7", any));

    while (const record* oldest = list.first_expired(5'000, [](const record&) { return false; })) {
        EXPECT_TRUE(list.remove(oldest));
    }
    EXPECT_TRUE(list.empty());
}

TEST_F(StoredList, RemovesTheVeryRecordAmongThoseOfOneDeadline) {
    record& first = push(10, "a");
    record& second = push(10, "a");
    record& third = push(10, "b");
    const std::unique_ptr<record> taken = list.remove(&second);
    EXPECT_EQ(taken.get(), &second);
    EXPECT_EQ(list.remove(taken.get()), nullptr);
    EXPECT_EQ(list.remove(nullptr), nullptr);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.find("a", "1", [](const record&) { return true; }), &first);
    EXPECT_EQ(list.first_expired(11, [](const record&) { return false; }), &first);
    list.remove(&first);
    EXPECT_EQ(list.first_expired(11, [](const record&) { return false; }), &third);
    list.remove(&third);
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace qnz::test
