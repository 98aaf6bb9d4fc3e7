// The local three-way conference.
#include "scenarios/services.h"

namespace qnz::test {
namespace {

struct Conference : service_scenario {
    Conference() { start_registered(); }

    // It grows out of a transfer, which must end with it.
    std::pair<call_leg, call_leg> confer() {
        auto bob = hold_bob(":transfer");
        auto carol = talk_to_carol();
        handset.send(":conf");
        EXPECT_THAT(bob.accept("INVITE").body, Not(HasSubstr("0.0.0.0")));
        handset.expect_exactly("CONF(300,200)");
        gateway.expect_exactly("2 enable off", "2 enable conference", "1 enable off", "1 enable conference");
        advance(10s);
        return {bob, carol};
    }
};

TEST_F(Conference, HangingUpEndsBothCalls) {
    auto [bob, carol] = confer();
    handset.hang_up();
    carol.accept("BYE");
    bob.accept("BYE");
    handset.expect_exactly(record("O 300 \"\"", 10), "idle", "SCRI", "LED:OFF", record("I 200 \"Bob\"", 12));
    EXPECT_THAT(gateway.take(), UnorderedElementsAre("1 close", "2 close"));
}

TEST_F(Conference, GoesOnAsAPlainCallWhenTheCurrentPartyLeaves) {
    auto [bob, carol] = confer();
    carol.hang_up();
    handset.expect_exactly(record("O 300 \"\"", 10), "callstate 200,,12");
    gateway.expect_exactly("2 close");

    handset.send(":hold");
    accept_hold(bob);
    handset.send(":hold");
    accept_retrieve(bob);
    gateway.expect_exactly("1 enable off", "1 enable on");
}

TEST_F(Conference, GoesOnAsAPlainCallWhenThePartnerLeaves) {
    auto [bob, carol] = confer();
    bob.hang_up();
    handset.expect_exactly(record("I 200 \"Bob\"", 12), "callstate 300,,10");
    gateway.expect_exactly("1 close");
    handset.hang_up();
    carol.accept("BYE");
}

TEST_F(Conference, NeedsACallOnHold) {
    connect_incoming();
    handset.send(":conf");
    far_end.invite("100", {.from = "300"}).expect(180);
    forget_texts();
    handset.send(":conf");
    handset.expect_nothing();
    gateway.expect_nothing();
    far_end.expect_nothing();
}

TEST_F(Conference, ThatTheGatewayRefusesLeavesTheConversationAudible) {
    auto bob = hold_bob("hf");
    talk_to_carol();
    gateway.refuse(MG_SET_CHANNEL_ENABLE);
    handset.send(":conf");
    handset.expect_nothing();
    bob.expect_nothing();
    gateway.expect_exactly("2 enable off refused", "2 enable on refused");
}

TEST_F(Conference, TakesInWhoeverReplacesTheCurrentParty) {
    auto [bob, carol] = confer();
    auto dave = far_end.invite("100", {.from = "400", .headers = {"Replaces: " + carol.replaces()}});
    carol.accept("BYE");
    dave.expect(180);
    dave.expect(200);
    dave.ack();
    gateway.expect("2 close", "3 enable conference");

    handset.hang_up();
    dave.accept("BYE");
    bob.accept("BYE");
}

TEST_F(Conference, TakesInTheTargetOfATransferredParty) {
    auto bob = hold_bob("hf");
    auto carol = talk_to_carol();
    handset.send(":conf");
    bob.accept("INVITE");
    carol.request("REFER", {{"Refer-To: <" + uri_of("400") + ">"}});
    carol.expect(202);
    carol.accept("NOTIFY");
    auto dave = far_end.expect_invite("400");
    dave.answer(audio_sdp(6000));
    gateway.expect("2 enable off", "3 set ulaw/0 remote 127.0.0.1:6000", "3 enable conference");

    handset.hang_up();
    dave.accept("BYE");
    bob.accept("BYE");
}

}  // namespace
}  // namespace qnz::test
