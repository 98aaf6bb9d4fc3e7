// The plain call in both directions, with every text and request spelled out.
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

struct BasicCall : scenario {
    BasicCall() { start_registered(); }

    std::string record(const char* party, wall_time start, int seconds) {
        return "CDR " + (party + (" " + std::to_string(start))) + " " + std::to_string(seconds);
    }
};

TEST_F(BasicCall, IsPlacedAnsweredAndHungUp) {
    handset.dial("200#");
    handset.expect_exactly("dial", "dl", "T_OB_DTMF 0", "ss", "display CONNECTING 200");
    gateway.expect_exactly("1 open");
    auto callee = far_end.expect_invite("200");
    EXPECT_THAT(callee.invite().body, HasSubstr("m=audio 20000 RTP/AVP 0 8 4 18 3\r\n"));

    callee.reply(180);
    handset.expect_exactly("wt");

    EXPECT_EQ(callee.answer().cseq(), callee.invite().cseq());
    const wall_time answered = clock.wall();
    handset.expect_exactly("ss", "callstate 200,,0", "SCRI", "LED:OFF", "CONNECTED");
    gateway.expect_exactly("1 set ulaw/0 remote 127.0.0.1:4000", "1 enable on", "1 set rfc2833/101");

    advance(65s);
    handset.hang_up();
    callee.accept("BYE");
    handset.expect_exactly("idle", "SCRI", "LED:OFF", record("O 200 \"\"", answered, 65));
    gateway.expect_exactly("1 close");
}

TEST_F(BasicCall, RingsIsAnsweredAndEndedByTheCaller) {
    auto caller = far_end.invite("100");
    caller.expect(100);
    caller.expect(180);
    handset.expect_exactly("T_OB_DTMF 0", "ci(200,Bob)", "rg1");
    gateway.expect_exactly("1 open");

    handset.lift();
    const wall_time answered = clock.wall();
    EXPECT_THAT(caller.expect(200).body, HasSubstr("m=audio 20000 RTP/AVP 0 8\r\n"));
    caller.ack();
    handset.expect_exactly("ss", "CONNECTED", "callstate 200,Bob,0", "SCRI", "LED:OFF");
    gateway.expect_exactly("1 set ulaw/0 remote 127.0.0.1:4000", "1 enable on", "1 set rfc2833/101");

    advance(3s);
    caller.hang_up();
    handset.expect_exactly("bz", "display CALL END", record("I 200 \"Bob\"", answered, 3));
    gateway.expect_exactly("1 close");
    far_end.expect_nothing();
}

TEST_F(BasicCall, IsRefusedWhenNobodyAnswers) {
    auto caller = far_end.invite("100");
    caller.expect(180);
    handset.expect("ci(200,Bob)", "rg1");
    advance(180s);
    caller.expect(408);
    handset.expect("ss", "idle", "CDR I 200 \"Bob\" 0 0");
}

}  // namespace
}  // namespace qnz::test
