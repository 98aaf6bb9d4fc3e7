#include <gmock/gmock.h>

#include "osipparser2/msg_parse.h"
#include "signalling/keepalive.h"
#include "support/hex.h"
#include "transport/transport_rig.h"

namespace qnz::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

const sip_text INVITE;
const sip_text ACK{.method = "ACK", .to = INVITE.answer(200).to};

class Filters : public transport_rig {
protected:
    void answered(int status, const sip_text& invite = INVITE) {
        resend_invite_answer(ph, *invite.message(), *invite.answer(status).message(), far_address());
    }
};

// From T1, doubled up to T2, for 64 T1.
TEST_F(Filters, A200IsRepeatedUntilItsOwnAckOrFor32Seconds) {
    answered(200);
    EXPECT_THAT(run(1'500), ElementsAre(StartsWith("SIP/2.0 200"), StartsWith("SIP/2.0 200")));
    for (auto field : {&sip_text::to, &sip_text::from, &sip_text::call_id}) {
        sip_text other = ACK;
        other.*field += "x";
        receive(other.text());
    }
    EXPECT_THAT(run(2'000), SizeIs(1));
    receive(ACK.text());
    EXPECT_THAT(run(10'000), IsEmpty());

    answered(200);
    EXPECT_THAT(run(31'500), SizeIs(10));
    EXPECT_THAT(run(60'000), IsEmpty());
    receive(ACK.text());
    EXPECT_TRUE(ph.resend_msgs.empty());
}

// A CANCEL is no final answer: the 487 that answers the INVITE it names is.
TEST_F(Filters, A180IsRepeatedEveryMinuteUntilAFinalAnswer) {
    answered(180);
    answered(180);
    answered(183);
    answered(486, {.via = INVITE.via + "fork"});
    receive(sip_text{.method = "CANCEL"}.text());
    EXPECT_EQ(transactions(), 1) << "the CANCEL goes on";
    EXPECT_THAT(run(200'000), SizeIs(2));
    receive(ACK.text());

    answered(180);
    answered(487);
    EXPECT_THAT(run(60'000), IsEmpty());
}

// A 2xx is repeated for as long as it has no ACK, and an INVITE that heard nothing of us until the caller's
// timer B runs out: both 64 T1.
TEST_F(Filters, RepetitionsOfThePeerAreAbsorbedForAsLongAsItMayRepeat) {
    rerecv_send_ack(ph, ACK.message(), far_address());
    // As the transaction kept it: with the source that the transport noted in its Via.
    const auto invite = INVITE.message();
    osip_message_fix_last_via_header(*invite, "127.0.0.1", far_end.port());
    rerecv_remember_invite(ph, *invite);
    const auto ack = run(10'000);
    ASSERT_THAT(ack, ElementsAre(StartsWith("ACK ")));
    EXPECT_EQ(receive(INVITE.answer(200).text()), ack);
    EXPECT_THAT(receive(sip_text{.cseq = "8 INVITE"}.answer(200).text()), IsEmpty());
    receive(INVITE.text());
    EXPECT_EQ(transactions(), 0);
    receive(sip_text{.via = INVITE.via + "x"}.text());
    EXPECT_EQ(transactions(), 1);

    run(21'900);
    EXPECT_EQ(receive(INVITE.answer(200).text()), ack);
    receive(INVITE.text());
    EXPECT_EQ(transactions(), 1);

    run(200);
    EXPECT_THAT(receive(INVITE.answer(200).text()), IsEmpty());
    EXPECT_TRUE(ph.rerecv_msgs.empty());
    receive(INVITE.text());
    EXPECT_EQ(transactions(), 2);
}

// As many as 50 calls a second leave: each repetition still finds its own, and they expire in turn.
TEST_F(Filters, EachOfManyAnsweredInvitesIsKeptForItsOwnTime) {
    const auto invite_of = [](int call) { return sip_text{.call_id = std::to_string(call) + "@a.example"}; };
    for (int call = 0; call < 1'600; ++call) {
        const auto invite = invite_of(call).message();
        osip_message_fix_last_via_header(*invite, "127.0.0.1", far_end.port());
        rerecv_remember_invite(ph, *invite);
        clock.advance(20);
    }
    receive(invite_of(0).text());
    receive(invite_of(1'599).text());
    EXPECT_EQ(transactions(), 0);
    EXPECT_EQ(ph.rerecv_msgs.count(), 1'600);

    clock.advance(1);
    receive(invite_of(800).text());
    EXPECT_EQ(ph.rerecv_msgs.count(), 1'599);
    receive(invite_of(1).text());
    EXPECT_EQ(transactions(), 0);
    receive(invite_of(0).text());
    EXPECT_EQ(transactions(), 1);
}

TEST_F(Filters, SpamMatchesWithinOneLine) {
    const sip_text spam{.more = "X-Note: a bye from User-Agent RTC/1.2 today\r\n"};
    gi_spam_filter = 1;
    transport_init(ph);
    receive(spam.text());
    EXPECT_EQ(transactions(), 0);
    receive(sip_text{.method = "BYE", .more = "User-Agent: RTC/1.2\r\n"}.text());
    EXPECT_EQ(transactions(), 1);
    gi_spam_filter = 0;
    receive(spam.text());
    EXPECT_EQ(transactions(), 2);
}

TEST_F(Filters, OnlyTheAnswerToOurStunRequestChangesTheAddress) {
    auto response = [](const std::string& request, std::string_view mapped) {
        return from_hex("0101 0010") + request.substr(4, 16) + from_hex("0001 0008") + from_hex(mapped) +
               from_hex("0020 0000");
    };
    gi_no_keepalive = 1;
    klist_empty(ph.groups);
    ph.s_stun_server = endpoint_text(far_end.address());
    phone_set_timer(ph);
    const auto requests = run(6'000);
    ASSERT_THAT(requests, SizeIs(2));

    receive(response(std::string(20, 'x'), "0001 9c40 c0000242"));
    receive(response(requests[0], "0002 9c40 c0000242"));
    EXPECT_EQ(ph.s_public_addr, "");
    EXPECT_EQ(g_stun_ok, 0);
    receive(response(requests[0], "0001 9c40 c0000207"));
    receive(response(requests[0], "0001 9c40 c0000242"));
    EXPECT_EQ(ph.s_public_addr, "192.0.2.7:40000");
    EXPECT_EQ(ph.i_local_port, 40000);

    const auto refreshes = run(30'000);
    ASSERT_THAT(refreshes, SizeIs(1));
    receive(response(refreshes[0], "0001 13c4 c0000208"));
    EXPECT_EQ(ph.s_public_addr, "192.0.2.8");
}

TEST_F(Filters, SilenceGetsOneKeepaliveInEachPeriod) {
    const std::string keepalive = from_hex("0d0a00");
    phone_set_timer(ph);
    run(5'000);
    receive("\r\n");
    EXPECT_THAT(run(10'000), IsEmpty());

    clock.advance(5'000);
    ktimer_run(ap.timers);
    clock.advance(5);  // the datagram leaves a moment after its timer
    EXPECT_THAT(run(), ElementsAre(keepalive));
    clock.advance(9'995);
    EXPECT_THAT(run(), ElementsAre(keepalive));
}

}  // namespace
}  // namespace qnz::test
