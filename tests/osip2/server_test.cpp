/*
 * Takes INVITE and other server transactions through their whole lives on a clock that the tests
 * move by hand. A test passes a request to receive(), answers it with respond() and lets time pass
 * with advance(), while the fixture notes what happened in sent, sent_at, callbacks and ended_at.
 * Times are milliseconds since the start of the test, so an expected value is the sum of the steps
 * that lead to it.
 */
#include "layer_rig.h"

namespace qnz::test {
namespace {

using ServerTransaction = layer_rig;

const sip_text invite;
const sip_text ack{.method = "ACK", .to = "<sip:bob@b.example>;tag=b"};
const sip_text bye{.method = "BYE"};

// The gap between repetitions doubles from 500 and stops growing at 4000, which gives 0, 500,
// 1500, 3500, 7500 and then one every 4000. The end at 32'000 falls before the next one would be
// due, at 35'500. The call to set_osip_timer_value leaves this schedule as it is.
TEST_F(ServerTransaction, RepeatsAFailureUntilTimerH) {
    set_osip_timer_value(0, 1000, 0, 0);
    respond(*receive(invite), invite.answer(486));
    advance(100'000);
    EXPECT_THAT(sent_at,
                ElementsAre(0, 500, 1500, 3500, 7500, 11'500, 15'500, 19'500, 23'500, 27'500, 31'500));
    EXPECT_THAT(ended_at, ElementsAre(32'000));
}

TEST_F(ServerTransaction, AckStopsTheRepetitionsAndEachOneRestartsTimerI) {
    respond(*receive(invite), invite.answer(486));
    advance(1000);
    receive(ack);
    advance(3000);
    receive(ack);
    advance(100'000);
    EXPECT_THAT(sent_at, ElementsAre(0, 500));
    EXPECT_THAT(callbacks, ElementsAre(OSIP_IST_INVITE_RECEIVED, OSIP_IST_STATUS_4XX_SENT,
                                       OSIP_IST_STATUS_3456XX_SENT_AGAIN, OSIP_IST_ACK_RECEIVED,
                                       OSIP_IST_ACK_RECEIVED_AGAIN));
    // The second ACK comes at 1000 + 3000 = 4000 and the end follows 5000 later. Counted from the
    // first ACK it would have been 6000.
    EXPECT_THAT(ended_at, ElementsAre(9000));
}

TEST_F(ServerTransaction, RepeatedInviteGetsTheLastAnswerUntilThe2xxEndsIt) {
    osip_transaction_t& tr = *receive(invite);
    respond(tr, invite.answer(180));
    receive(invite);
    respond(tr, invite.answer(200));
    EXPECT_EQ(receive(invite), &tr) << "absorbed until the application frees it";
    // The second 180 goes out for the repeated INVITE, without a call to respond(). The INVITE
    // repeated after the 200 adds neither an answer nor a callback.
    EXPECT_THAT(sent, ElementsAre(HasSubstr(" 180 "), HasSubstr(" 180 "), HasSubstr(" 200 ")));
    EXPECT_THAT(callbacks, ElementsAre(OSIP_IST_INVITE_RECEIVED, OSIP_IST_STATUS_1XX_SENT,
                                       OSIP_IST_INVITE_RECEIVED_AGAIN, OSIP_IST_STATUS_1XX_SENT,
                                       OSIP_IST_STATUS_2XX_SENT));
    EXPECT_THAT(ended_at, ElementsAre(0));

    const weak_ref<osip_transaction_t> ref = &tr;
    osip_transaction_free(tr);
    EXPECT_FALSE(ref);
    EXPECT_EQ(receive(ack), nullptr);
}

TEST_F(ServerTransaction, RepeatedRequestGetsTheLastAnswerUntilTimerJ) {
    osip_transaction_t& tr = *receive(bye);
    // A repetition that arrives before there is an answer sends nothing and raises no callback.
    receive(bye);
    respond(tr, bye.answer(100));
    advance(1000);
    respond(tr, bye.answer(200));
    advance(1000);
    receive(bye);
    advance(100'000);
    EXPECT_THAT(sent_at, ElementsAre(0, 1000, 2000));
    EXPECT_THAT(callbacks,
                ElementsAre(OSIP_NIST_BYE_RECEIVED, OSIP_NIST_STATUS_1XX_SENT, OSIP_NIST_STATUS_2XX_SENT,
                            OSIP_NIST_REQUEST_RECEIVED_AGAIN, OSIP_NIST_STATUS_2XX_SENT_AGAIN));
    // The 32'000 run from the 200 sent at 1000; the repetition at 2000 does not restart them.
    EXPECT_THAT(ended_at, ElementsAre(33'000));
}

TEST_F(ServerTransaction, SendsItsAnswerWhereTheViaSays) {
    // The host comes from maddr, else from received, else from the Via itself, and the port is
    // 5060 when none is named. Parameters without a value, as in the second case, change nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"h.example", "h.example:5060"},
        {"h.example:5070;rport;received", "h.example:5070"},
        {"h.example:5070;received=192.0.2.9;rport=4000", "192.0.2.9:4000"},
        {"h.example;received=192.0.2.9;maddr=192.0.2.8", "192.0.2.8:5060"},
        {"h.example:70000", ""},
    };
    for (const auto& [sent_by, expected] : cases) {
        // The last case sends nothing, so without this it would still see the address of the case
        // before.
        destination.clear();
        const sip_text request = fresh("OPTIONS", std::string("SIP/2.0/UDP ") + sent_by);
        respond(*receive(request), request.answer(200));
        EXPECT_EQ(destination, expected) << sent_by;
    }
    EXPECT_THAT(ended_at, ElementsAre(0)) << "a port out of range is a failed send";
}

TEST_F(ServerTransaction, NeitherRepeatsNorLingersOverTcp) {
    sip_text request = fresh("INVITE", "SIP/2.0/TCP 192.0.2.1");
    respond(*receive(request), request.answer(486));
    advance(20'000);
    request.method = "ACK";
    receive(request);
    request.method = "BYE";
    respond(*receive(request), request.answer(200));
    advance(60'000);
    // Over TCP the 486 is sent once. The ACK at 20'000 ends the INVITE at once, and the 200 ends
    // the BYE in the same instant.
    EXPECT_THAT(sent_at, ElementsAre(0, 20'000));
    EXPECT_THAT(ended_at, ElementsAre(20'000, 20'000));
}

TEST_F(ServerTransaction, EndsInSilenceWhenNobodyAnswers) {
    for (const char* method : {"INVITE", "REGISTER", "FOO"}) receive(fresh(method));
    advance(100'000);
    EXPECT_THAT(sent, IsEmpty());
    EXPECT_THAT(ended_at, ElementsAre(32'000, 32'000, 32'000));
}

TEST_F(ServerTransaction, WaitsForAsLongAsACallRefersToIt) {
    weak_ref<osip_transaction_t> call = receive(invite);
    advance(180'000);
    call = nullptr;
    advance(100'000);
    // The 32'000 granted to an unanswered INVITE count from the moment the call lets go: 180'000 +
    // 32'000.
    EXPECT_THAT(ended_at, ElementsAre(212'000));
}

TEST_F(ServerTransaction, FloodEndsTheOldestButSparesCalls) {
    weak_ref<osip_transaction_t> call = receive(invite);
    const osip_transaction_t* first = receive(fresh("OPTIONS"));
    const osip_transaction_t* second = receive(fresh("INVITE"));
    const osip_transaction_t* third = receive(fresh("OPTIONS"));
    // Counting starts at 3 for first, second and third. The transaction held by the call does not
    // count, so the loop stops exactly at the limit and nothing has ended yet.
    for (int i = 3; i < MAX_UNREFERENCED_SERVER_TRANSACTIONS; ++i) receive(fresh("OPTIONS"));
    EXPECT_THAT(ended_at, IsEmpty());

    receive(fresh("OPTIONS"));
    EXPECT_EQ(first->state, NIST_TERMINATED);
    EXPECT_EQ(second->state, IST_PROCEEDING);
    // Age is compared across both lists: the INVITE is older than the third request, so it goes
    // next.
    receive(fresh("OPTIONS"));
    EXPECT_EQ(second->state, IST_TERMINATED);
    EXPECT_EQ(third->state, NIST_TRYING);
    EXPECT_EQ(ended_at.size(), 2u);

    // The call queues its last answer and lets go, after the INVITE list has had its turn.
    handler = [&](int type, osip_transaction_t&) {
        if (type != OSIP_NIST_CANCEL_RECEIVED) return;
        osip_transaction_add_event(*call, invite.answer(487).outgoing());
        call = nullptr;
    };
    receive({.method = "CANCEL"});
    execute();
    EXPECT_THAT(sent, ElementsAre(HasSubstr(" 487 ")));

    advance(100'000);
    // Ended transactions stay in their lists until they are freed, so the two counts add up to the
    // number of ends once nothing is left running.
    EXPECT_EQ(std::ssize(ended_at), osip.transactions[IST].count() + osip.transactions[NIST].count());
}

}  // namespace
}  // namespace qnz::test
