// The real binaries, with no other software.
#include <gmock/gmock.h>

#include "core/file.h"
#include "core/text.h"
#include "support/process/device.h"

namespace qnz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The caller must be ready to dial, either lifted or brought there by :transfer. The # ends the
// address. Lifting only after the ring makes the callee answer instead of opening a call of its
// own.
void answer_and_connect(device& caller, device& callee) {
    caller.handset.send(callee.address() + "#");
    callee.handset.expect("ci(" + caller.number + "," + caller.name + ")", "rg1");
    callee.handset.lift();
    caller.handset.expect("CONNECTED");
}

// Searches all that the gateway has been told so far, so closings may arrive in any order.
bool has_closed(const device& at, int session) {
    return at.gateway.all().find(format("%d close", session)) != std::string::npos;
}

TEST(ThreeDaemons, AnAttendedTransferLeavesTheOtherTwoTalkingToEachOther) {
    device alice("Alice", "100"), bob("Bob", "200"), carol("Carol", "300");
    for (device* each : {&alice, &bob, &carol}) each->start_point_to_point();

    alice.handset.lift();
    answer_and_connect(alice, bob);
    bob.gateway.expect("1 set ulaw/0 remote " + alice.rtp_endpoint(1), "1 enable on");

    alice.handset.send(":transfer");
    // The music shows that Bob is on hold before Alice dials Carol.
    bob.handset.expect("music");
    answer_and_connect(alice, carol);
    carol.gateway.expect("1 set ulaw/0 remote " + alice.rtp_endpoint(2), "1 enable on");

    // Hanging up completes the transfer. Bob's and Carol's first sessions were with Alice, so the
    // call between them gets number 2 on both sides.
    alice.handset.hang_up();
    bob.gateway.expect("2 set ulaw/0 remote " + carol.rtp_endpoint(2), "2 enable on");
    carol.gateway.expect("2 set ulaw/0 remote " + bob.rtp_endpoint(2), "2 enable on");
    EXPECT_TRUE(eventually([&] {
        return has_closed(alice, 1) && has_closed(alice, 2) && has_closed(bob, 1) && has_closed(carol, 1);
    })) << "a call with Alice is left";
    EXPECT_FALSE(has_closed(bob, 2) || has_closed(carol, 2));

    bob.handset.hang_up();
    carol.handset.expect("display CALL END");
    bob.gateway.expect("2 close");
    carol.gateway.expect("2 close");
}

TEST(Daemon, TakesItsSecretsOutOfTheProcessList) {
    device alice("Alice", "100");
    alice.start_with({"--p2p", "--no-ui", "-u", "100", "-p", "secret-0", "-psecret-1", "--p2=secret-2",
                      "--p3", "secret-3", "--p4=secret-4", "--relay-passwd", "secret-5",
                      "--rc4-key=secret-6"});
    // Waits until the daemon talks to its gateway, since an earlier look could come before the
    // arguments are wiped.
    alice.gateway.expect("info");

    const std::string shown = read_file(format("/proc/%d/cmdline", alice.daemon.pid())).value_or("");
    // A failed read gives an empty text, which would pass the next check, so the option's own name
    // must be found first.
    EXPECT_THAT(shown, HasSubstr("--relay-passwd"));
    EXPECT_THAT(shown, Not(HasSubstr("secret")));
    EXPECT_THAT(alice.daemon.err.all(), Not(HasSubstr("secret")));
}

TEST(Daemon, IsWorkedFromTheConsoleAndOutlivesItsInput) {
    device alice("Alice", "100"), bob("Bob", "200");
    alice.start_with({"--p2p", "--no-ui", "-u", "100", "-n", "Alice"});
    bob.start_point_to_point();
    alice.gateway.expect("info");

    alice.daemon.type("hd\n" + bob.address() + "\n");
    // Both lines are already written, so the daemon meets the end of its input with the call still
    // to come, and Bob has to be the one who ends it.
    alice.daemon.close_input();
    alice.daemon.out.expect("\033[1;36mdl\n\033[m", "display CONNECTING", "wt\n");
    bob.handset.expect("ci(100,Alice)");
    bob.handset.lift();
    alice.daemon.out.expect("CONNECTED\n");
    bob.handset.hang_up();
    alice.daemon.out.expect("display CALL END\n");
}

}  // namespace
}  // namespace qnz::test
