// What the daemon says it takes, and what it refuses because it cannot do it.
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

constexpr const char* ALLOWED =
    "INVITE, ACK, BYE, CANCEL, OPTIONS, NOTIFY, REFER, REGISTER, MESSAGE, INFO, SUBSCRIBE";

struct Extensions : scenario {
    Extensions() { store["SIP_CONTACT0_EXPIRED"] = "3600"; }
};

TEST_F(Extensions, OurInvitesSayThatWeTakeReplaces) {
    start_registered();
    handset.dial("200");
    call_leg bob = far_end.expect_invite("200");
    const sip_text invite = bob.invite();
    bob.answer();
    handset.send(":hold");
    const sip_text reinvite = bob.accept("INVITE");

    for (const sip_text* sent : {&invite, &reinvite}) {
        SCOPED_TRACE(sent->header("CSeq"));
        EXPECT_EQ(sent->header("Supported"), "replaces");
    }
    EXPECT_EQ(invite.header("Allow"), ALLOWED);
}

TEST_F(Extensions, AnswersThatAcceptAnInviteOrAnOptionsSayWhatWeTake) {
    start_registered();
    call_leg bob = far_end.invite("100");
    const sip_text ringing = bob.expect(180);
    handset.lift();
    const sip_text answer = bob.expect(200);
    bob.ack();
    bob.reinvite(hold_sdp());
    const sip_text held = bob.expect(200);
    bob.ack();
    const sip_text options = far_end.ask("OPTIONS", "100");

    for (const sip_text* ok : {&answer, &held, &options}) {
        SCOPED_TRACE(ok->header("CSeq"));
        EXPECT_EQ(ok->status(), 200);
        EXPECT_EQ(ok->header("Supported"), "replaces");
        EXPECT_EQ(ok->header("Allow"), ALLOWED);
    }
    EXPECT_EQ(ringing.header("Supported"), "");
}

}  // namespace
}  // namespace qnz::test
