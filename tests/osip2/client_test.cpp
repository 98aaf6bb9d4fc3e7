#include "layer_rig.h"

namespace qnz::test {
namespace {

using ClientTransaction = layer_rig;

const sip_text invite;
const sip_text options{.method = "OPTIONS"};

TEST_F(ClientTransaction, RepeatsAnInviteUntilTimerB) {
    send(invite);
    advance(100'000);
    EXPECT_THAT(sent_at, ElementsAre(0, 500, 1500, 3500, 7500, 15'500, 31'500));
    EXPECT_THAT(ended_at, ElementsAre(32'000));
    EXPECT_EQ(callbacks.front(), OSIP_ICT_INVITE_SENT);
    EXPECT_EQ(callbacks.back(), OSIP_ICT_INVITE_SENT_AGAIN);
}

TEST_F(ClientTransaction, RepeatsOtherRequestsUntilTimerF) {
    send(options);
    advance(100'000);
    EXPECT_THAT(sent_at,
                ElementsAre(0, 500, 1500, 3500, 7500, 11'500, 15'500, 19'500, 23'500, 27'500, 31'500));
    EXPECT_THAT(ended_at, ElementsAre(32'000));
}

TEST_F(ClientTransaction, FollowsTheTimerSettings) {
    set_osip_timer_value(1000, 2000, 7000, 9000);
    set_osip_timer_value(0, -1, 0, 0);
    EXPECT_THAT(log, testing::EndsWith("\nt1=1000 t2=2000 iv_ts=9000 non_iv_ts=7000\n"));

    send(fresh("BYE"));
    advance(20'000);
    EXPECT_THAT(sent_at, ElementsAre(0, 1000, 3000, 5000)) << "timer F goes before timer E";
    EXPECT_THAT(ended_at, ElementsAre(7000));

    restart_record();
    send(invite);
    advance(20'000);
    EXPECT_THAT(sent_at, ElementsAre(0, 1000, 3000, 7000));
    EXPECT_THAT(ended_at, ElementsAre(9000));

    restart_record();
    send(options);
    receive(options.answer(100));
    advance(20'000);
    EXPECT_THAT(sent_at, ElementsAre(0, 1000, 5000)) << "4 s after a provisional answer, whatever T2 is";
}

TEST_F(ClientTransaction, InviteRingsWithoutLimitAndEndsWithThe2xx) {
    send(invite);
    receive(invite.answer(180));
    EXPECT_EQ(osip_timers_gettimeout(osip), NO_TIMER_DELAY);
    advance(600'000);
    receive(invite.answer(200));
    receive(invite.answer(200));
    EXPECT_THAT(callbacks, ElementsAre(OSIP_ICT_INVITE_SENT, OSIP_ICT_STATUS_1XX_RECEIVED,
                                       OSIP_ICT_STATUS_2XX_RECEIVED));
    EXPECT_THAT(sent_at, ElementsAre(0));
    EXPECT_THAT(ended_at, ElementsAre(600'000));
}

TEST_F(ClientTransaction, CancelledInviteDoesNotWaitForEver) {
    for (const bool answered : {false, true}) {
        const sip_text request = fresh("INVITE");
        osip_transaction_t& tr = send(request);
        receive(request.answer(180));
        advance(60'000);
        restart_record();
        osip_transaction_cancelled(tr);
        advance(10'000);
        osip_transaction_cancelled(tr);
        receive(request.answer(answered ? 487 : 183));
        advance(100'000);
        EXPECT_THAT(ended_at, ElementsAre(answered ? 42'000 : 32'000));
    }
}

TEST_F(ClientTransaction, AcknowledgesAFailureEachTimeItArrives) {
    send({.more = "Route: <sip:p1.example:5080;lr>\r\nRoute: <sip:p2.example;lr>\r\n"});
    restart_record();
    receive(invite.answer(404));
    advance(1000);
    receive(invite.answer(404));
    advance(100'000);

    ASSERT_THAT(sent_at, ElementsAre(0, 1000));
    EXPECT_EQ(sent[0], sent[1]);
    for (const char* part : {"ACK sip:bob@b.example:5070 SIP/2.0\r\n", "branch=z9hG4bK1\r\n",
                             "CSeq: 7 ACK\r\n", "To: <sip:bob@b.example>;tag=b\r\n",
                             "Route: <sip:p1.example:5080;lr>\r\nRoute: <sip:p2.example;lr>\r\n"}) {
        EXPECT_THAT(sent[0], HasSubstr(part));
    }
    EXPECT_EQ(destination, "p1.example:5080");
    EXPECT_THAT(callbacks, ElementsAre(OSIP_ICT_STATUS_4XX_RECEIVED, OSIP_ICT_ACK_SENT,
                                       OSIP_ICT_STATUS_3456XX_RECEIVED_AGAIN, OSIP_ICT_ACK_SENT_AGAIN));
    EXPECT_THAT(ended_at, ElementsAre(32'000));
}

TEST_F(ClientTransaction, AckWithoutRouteGoesToTheRequestUri) {
    send(invite);
    EXPECT_EQ(destination, ":5060");
    receive(invite.answer(603));
    EXPECT_EQ(destination, "b.example:5070");

    gi_disable_route_field = 1;
    sip_text routed = fresh("INVITE");
    routed.more = "Route: <sip:p1.example;lr>\r\n";
    send(routed);
    receive(routed.answer(486));
    EXPECT_THAT(sent.back(), testing::AllOf(HasSubstr("CSeq: 7 ACK"), testing::Not(HasSubstr("Route:"))));
}

TEST_F(ClientTransaction, ReportsMethodAndFinalAnswerOnceAndLingersForTimerK) {
    const struct {
        const char* method;
        int status, on_sent, on_answer;
    } cases[] = {
        {"REGISTER", 200, OSIP_NICT_REGISTER_SENT, OSIP_NICT_STATUS_2XX_RECEIVED},
        {"BYE", 302, OSIP_NICT_BYE_SENT, OSIP_NICT_STATUS_3XX_RECEIVED},
        {"OPTIONS", 499, OSIP_NICT_OPTIONS_SENT, OSIP_NICT_STATUS_4XX_RECEIVED},
        {"INFO", 500, OSIP_NICT_INFO_SENT, OSIP_NICT_STATUS_5XX_RECEIVED},
        {"CANCEL", 603, OSIP_NICT_CANCEL_SENT, OSIP_NICT_STATUS_6XX_RECEIVED},
        {"NOTIFY", 700, OSIP_NICT_NOTIFY_SENT, OSIP_NICT_STATUS_6XX_RECEIVED},
        {"SUBSCRIBE", 299, OSIP_NICT_SUBSCRIBE_SENT, OSIP_NICT_STATUS_2XX_RECEIVED},
        {"REFER", 202, OSIP_NICT_UNKNOWN_REQUEST_SENT, OSIP_NICT_STATUS_2XX_RECEIVED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        restart_record();
        const sip_text request = fresh(c.method);
        send(request);
        receive(request.answer(c.status));
        receive(request.answer(c.status));
        advance(60'000);
        EXPECT_THAT(callbacks, ElementsAre(c.on_sent, c.on_answer));
        EXPECT_THAT(ended_at, ElementsAre(5000));
    }
}

TEST_F(ClientTransaction, NeitherRepeatsNorLingersOverTcp) {
    for (const char* method : {"INVITE", "BYE"}) {
        restart_record();
        const sip_text request = fresh(method, "SIP/2.0/tcp 192.0.2.1");
        send(request);
        advance(20'000);
        EXPECT_THAT(sent_at, ElementsAre(0));
        receive(request.answer(404));
        advance(60'000);
        EXPECT_THAT(ended_at, ElementsAre(20'000));
    }
}

TEST_F(ClientTransaction, EndsOnceWhenARepetitionCannotBeSent) {
    static int reported;
    for (const char* method : {"INVITE", "BYE"}) {
        reported = send_result = 0;
        const osip_transaction_t& tr = send(fresh(method));
        osip_set_transport_error_callback(osip, tr.ctx_type,
                                          [](int, osip_transaction_t&, int error) { reported = error; });
        restart_record();
        send_result = -7;
        advance(60'000);
        EXPECT_EQ(reported, -7);
        EXPECT_THAT(callbacks, IsEmpty());
        EXPECT_THAT(ended_at, ElementsAre(500));
    }
}

}  // namespace
}  // namespace qnz::test
