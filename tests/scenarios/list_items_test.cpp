// Requests whose headers hold empty list items, as some soft phones send them.
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

const header_lines EMPTY_ITEMS = {"Supported: , timer", "X-A: a,,b", "Allow: INVITE, ACK, BYE,"};

using ListItems = scenario;

TEST_F(ListItems, EmptyOnesLeaveARequestValid) {
    start_registered();
    EXPECT_EQ(far_end.ask("OPTIONS", "100", {EMPTY_ITEMS}).status(), 200);

    call_leg caller = far_end.invite("100", {.headers = EMPTY_ITEMS});
    caller.expect(180);
    handset.expect("ci(200,Bob)", "rg1");
    handset.lift();
    caller.expect(200);
    caller.ack();
    caller.hang_up();
}

}  // namespace
}  // namespace qnz::test
