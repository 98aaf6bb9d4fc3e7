#include <gmock/gmock.h>

#include "core/klist.h"
#include "core/obj.h"
#include "core/state.h"

namespace qnz::test {
namespace {

TEST(Objects, FindTheirNearestOwnerByTypeName) {
    obj_header root("phone", nullptr), middle("line", &root), leaf("call", &middle);
    EXPECT_EQ(obj_find_parent(&leaf, "PHONE"), &root);
    EXPECT_EQ(obj_find_parent(&leaf, "call"), &leaf);
    EXPECT_EQ(obj_find_parent(&root, "line"), nullptr);
}

TEST(WeakRef, GoesNullWithItsOwnTargetOnly) {
    obj_header survivor("a", nullptr);
    auto target = std::make_unique<obj_header>("b", nullptr);
    weak_ref<obj_header> first = target.get();
    auto dropped = std::make_unique<weak_ref<obj_header>>(first);
    weak_ref<obj_header> copy = first, repointed = first;
    dropped.reset();
    repointed = &survivor;
    target.reset();
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(repointed.get(), &survivor);
}

int first_letter_cmp(const std::string& element, const std::string& key) {
    return element[0] - key[0];
}

template <klist_mode Mode>
std::string joined(const klist<std::string, Mode>& list) {
    std::string all;
    for (const std::string& element : list) all += element;
    return all;
}

template <klist_mode Mode>
std::string sorted() {
    klist<std::string, Mode> list;
    for (auto key : {"5a", "3", "5b", "7"})
        klist_insert(list, std::make_unique<std::string>(key), first_letter_cmp);
    return joined(list);
}

TEST(Klist, KeepsEqualKeysInOrderOfArrival) {
    EXPECT_EQ(sorted<KLIST_ASCENDING>(), "35a5b7");
    EXPECT_EQ(sorted<KLIST_DESCENDING>(), "75a5b3");
}

TEST(Klist, WalksSearchesAndRemoves) {
    klist<std::string> list;
    for (auto key : {"b", "c", "d"}) klist_push_back(list, std::make_unique<std::string>(key));
    const std::string& front = klist_push(list, std::make_unique<std::string>("a"));
    EXPECT_EQ(*klist_next(list, front), "b");
    EXPECT_EQ(klist_next(list, *klist_last(list)), nullptr);

    std::string visited;
    EXPECT_EQ(klist_do(list, [&](const std::string& element) { return (visited += element) == "ab"; }), -1);
    EXPECT_EQ(visited, "ab");

    EXPECT_EQ(klist_delete_ex(list, std::string("c"), first_letter_cmp), 0);
    EXPECT_EQ(klist_delete_ex(list, std::string("c"), first_letter_cmp), -1);
    EXPECT_EQ(*klist_pop_back(list), "d");
    EXPECT_EQ(joined(list), "ab");
    klist_empty(list);
    EXPECT_EQ(klist_pop(list), nullptr);
}

struct machine {
    int state = 0;
    std::string trace;
};

int accept_event(machine& m) {
    m.trace += "handled in " + std::to_string(m.state);
    return 0;
}

int refuse_event(machine&) {
    return 1;
}

void report(machine& m) {
    m.trace += ", now " + std::to_string(m.state);
}

constexpr state_op<machine> FIRST_OPS[] = {{0, accept_event, 1}, {1, refuse_event, 1}, {1, accept_event, 1}};
constexpr state_op<machine> MORE_OPS[] = {{2, accept_event, 0}};
constexpr state_entry<machine> ENTRIES[] = {{0, FIRST_OPS}, {1, {}}, {0, MORE_OPS}};
constexpr state_handle<machine> HANDLE{ENTRIES, report};

TEST(StateDispatch, FollowsTheFirstRowThatTakesTheEvent) {
    const struct {
        int state, event, result, next;
        const char* trace;
    } cases[] = {
        {0, 0, 0, 1, "handled in 0, now 1"},
        {0, 2, 0, 0, "handled in 0, now 0"},
        {0, 1, -1, 0, ""},
        {0, 3, -1, 0, ""},
        {1, 0, -1, 1, ""},
        {7, 0, -1, 7, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "state " << row.state << ", event " << row.event);
        machine m{row.state};
        EXPECT_EQ(state_proc_event(HANDLE, row.event, m.state, m), row.result);
        EXPECT_EQ(m.state, row.next);
        EXPECT_EQ(m.trace, row.trace);
    }
}

}  // namespace
}  // namespace qnz::test
