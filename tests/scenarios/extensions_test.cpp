// What the daemon says it takes, and what it refuses because it cannot do it: extensions that a request
// requires, bodies that it cannot read, and lengths that its datagram does not hold.
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

// Compared as a whole header value, so the order and the spacing count as much as the methods
// themselves.
constexpr const char* ALLOWED =
    "INVITE, ACK, BYE, CANCEL, OPTIONS, NOTIFY, REFER, REGISTER, MESSAGE, INFO, SUBSCRIBE";

struct Extensions : scenario {
    // The store is filled in the constructor, before a test starts the daemon with
    // start_registered().
    Extensions() { store["SIP_CONTACT0_EXPIRED"] = "3600"; }

    // The handset and the gateway have heard nothing of it.
    void expect_unheard() {
        handset.expect_nothing();
        gateway.expect_nothing();
    }

    // open_sessions() counts the sessions of the whole gateway, so this holds just where no other
    // call is up. The test that refuses requests inside a call uses expect_unheard() instead.
    void expect_no_call() {
        expect_unheard();
        EXPECT_EQ(gateway.open_sessions(), 0);
    }

    // The CANCEL and the INVITE are answered separately: 200 for the first, then 487 for the
    // second. Forgetting the texts at the end lets the next call in a loop start with empty
    // queues.
    void cancel(call_leg& caller) {
        caller.cancel();
        EXPECT_EQ(caller.expect(200).cseq_method(), "CANCEL");
        caller.expect(487);
        forget_texts();
    }
};

TEST_F(Extensions, OurInvitesSayThatWeTakeReplaces) {
    start_registered();
    handset.dial("200");
    call_leg bob = far_end.expect_invite("200");
    const sip_text invite = bob.invite();
    bob.answer();
    handset.send(":hold");
    // The hold key makes the daemon send a second INVITE within the call, which has to name the
    // extensions like the first.
    const sip_text reinvite = bob.accept("INVITE");

    for (const sip_text* sent : {&invite, &reinvite}) {
        SCOPED_TRACE(sent->header("CSeq"));
        EXPECT_EQ(sent->header("Supported"), "replaces");
        EXPECT_EQ(sent->header("Allow"), ALLOWED);
    }
}

TEST_F(Extensions, AnswersThatAcceptAnInviteOrAnOptionsSayWhatWeTake) {
    start_registered();
    call_leg bob = far_end.invite("100");
    // Kept for contrast: the three 200 answers name what we take, and this 180 does not.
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

TEST_F(Extensions, AnInviteThatRequiresWhatWeLackIsRefusedWithoutRinging) {
    start_registered();
    const struct {
        // A line of the script may hold two headers.
        const char* require;
        // What is left of Require once the extensions that we take are removed. In the last case
        // Replaces goes, in whatever letters it is written, timer is asked for twice but named
        // once, and the two header lines are read as one list: "timer, 100rel".
        const char* unsupported;
    } cases[] = {
        {"Require: 100rel", "100rel"},
        {"Require: timer", "timer"},
        {"Require: 100rel, replaces", "100rel"},
        {"Require: Replaces, timer\r\nRequire: 100rel,timer", "timer, 100rel"},
    };
    for (const auto& [require, unsupported] : cases) {
        SCOPED_TRACE(require);
        const sip_text refusal = far_end.invite("100", {.headers = {require}}).expect(420);
        EXPECT_EQ(refusal.start_line, "SIP/2.0 420 Bad Extension");
        EXPECT_EQ(refusal.header("Unsupported"), unsupported);
        // A final answer to an INVITE needs a To tag even when no call comes of it.
        EXPECT_NE(refusal.tag("To"), "");
        expect_no_call();
    }

    // An extension that we do take, here in capitals, is no reason to refuse: the call rings and
    // has to be cancelled.
    call_leg caller = far_end.invite("100", {.headers = {"Require: REPLACES"}});
    caller.expect(180);
    handset.expect("ci(200,Bob)", "rg1");
    cancel(caller);
}

TEST_F(Extensions, AnInviteWithABodyThatWeCannotReadIsRefusedWithoutRinging) {
    start_registered();
    const std::string multipart = "Content-Type: multipart/mixed;boundary=b1";
    // Makes a body of a single part, cut by the boundary b1 that the multipart line above names.
    const auto parts = [](std::string_view type, std::string_view text) {
        return format("--b1\r\nContent-Type: %.*s\r\n\r\n%.*s\r\n--b1--\r\n", SV_ARG(type), SV_ARG(text));
    };
    const struct {
        const char* why;
        call_options options;
        // Filled just where the coding is the trouble, while Accept is expected with every refusal
        // of the table.
        const char* accept_encoding;
    } cases[] = {
        {"text", {.headers = {"Content-Type: text/plain"}, .body = "hello"}, ""},
        {"compressed", {.headers = {"Content-Encoding: gzip"}}, "identity"},
        {"parts without a description", {.headers = {multipart}, .body = parts("text/plain", "hello")}, ""},
        {"parts that cannot be cut",
         {.headers = {"Content-Type: multipart/mixed"}, .body = parts("application/sdp", audio_sdp())},
         ""},
    };
    for (const auto& [why, options, accept_encoding] : cases) {
        SCOPED_TRACE(why);
        const sip_text refusal = far_end.invite("100", options).expect(415);
        EXPECT_EQ(refusal.start_line, "SIP/2.0 415 Unsupported Media Type");
        EXPECT_EQ(refusal.header("Accept"), "application/sdp");
        EXPECT_EQ(refusal.header("Accept-Encoding"), accept_encoding);
        EXPECT_NE(refusal.tag("To"), "");
        expect_no_call();
    }

    // A body that does not say what it is.
    const std::string target = "sip:100@" + daemon_address();
    // Written out by hand, with a length and a proper offer but no Content-Type. No call_leg
    // belongs to it, so its answer is read from the inbox below, which must hold the 415 and
    // nothing more.
    far_end.send_raw("INVITE " + target + " SIP/2.0\r\nVia: SIP/2.0/UDP " + far_end.address() +
                     ";branch=z9hG4bKuntyped\r\nFrom: <sip:200@" + far_end.address() + ">;tag=u\r\nTo: <" +
                     target + ">\r\nCall-ID: untyped@far\r\nCSeq: 1 INVITE\r\n" +
                     format("Content-Length: %zu\r\n\r\n", audio_sdp().size()) + audio_sdp());
    expect_no_call();
    EXPECT_THAT(far_end.take_inbox(), ElementsAre(::testing::Property(&sip_text::status, 415)));

    // The near neighbours of the refused cases: a coding that changes nothing, a type in other
    // letters and with a parameter, and an offer as the single part of a multipart body.
    const call_options readable[] = {
        {.headers = {"Content-Encoding: identity"}},
        {.headers = {"Content-Type: Application/SDP; charset=utf-8"}},
        {.headers = {multipart}, .body = parts("application/sdp", audio_sdp())},
    };
    for (const call_options& options : readable) {
        SCOPED_TRACE(options.headers.front());
        call_leg caller = far_end.invite("100", options);
        caller.expect(180);
        handset.expect("ci(200,Bob)", "rg1");
        cancel(caller);
    }
}

TEST_F(Extensions, AnOfferAmongSeveralPartsIsAnswered) {
    start_registered();
    // The offer comes second, after a part of plain text. Its port 4300 differs from the usual
    // 4000, so the gateway's order below proves that the media address was taken from this part.
    const std::string body =
        "--b1\r\nContent-Type: text/plain\r\n\r\nhello\r\n--b1\r\n"
        "Content-Type: application/sdp\r\n\r\n" +
        audio_sdp(4300) + "\r\n--b1--\r\n";
    call_leg caller =
        far_end.invite("100", {.headers = {"Content-Type: multipart/mixed;boundary=b1"}, .body = body});
    caller.expect(180);
    handset.lift();
    caller.expect(200);
    caller.ack();
    EXPECT_THAT(gateway.take(), ::testing::Contains("1 set ulaw/0 remote 127.0.0.1:4300"));
}

TEST_F(Extensions, RequestsInACallThatWeCannotTakeLeaveItAsItIs) {
    start_registered();
    call_leg bob = connect_incoming();
    const struct {
        const char* method;
        content with;
        int status;
    } cases[] = {
        {"INVITE", {{"Require: 100rel"}, hold_sdp()}, 420},
        {"INVITE", {{"Content-Type: text/plain"}, "hold"}, 415},
        {"BYE", {{"Require: timer"}}, 420},
        {"INFO", {{"Require: foo", "Content-Type: application/dtmf-relay"}, "Signal=5\r\n"}, 420},
    };
    for (const auto& [method, with, status] : cases) {
        SCOPED_TRACE(method + std::string(" ") + std::to_string(status));
        // The refused BYE must leave the call up, and neither refused INVITE may put it on hold.
        bob.request(method, with);
        bob.expect(status);
        expect_unheard();
    }

    // The call goes on as before.
    bob.renegotiate(hold_sdp());
    handset.expect("music");
    bob.hang_up();
}

TEST_F(Extensions, ALengthThatTheDatagramDoesNotHoldIsRefusedAndNothingElse) {
    start_registered();
    // One byte more than the offer that is sent with it.
    const std::string past_end = "Content-Length: " + std::to_string(audio_sdp().size() + 1);
    // The list needs elements of one type, hence c_str() beside the literals; the loop variable
    // turns each into a string.
    for (const std::string length : {"Content-Length: -1", past_end.c_str(), "Content-Length: 12x"}) {
        SCOPED_TRACE(length);
        const sip_text refusal = far_end.invite("100", {.headers = {length}}).expect(400);
        EXPECT_EQ(refusal.start_line, "SIP/2.0 400 Bad Request");
        EXPECT_NE(refusal.tag("To"), "");
        expect_no_call();
    }

    call_leg bob = connect_incoming();
    // A BYE without a body that claims one byte gets 400 and ends nothing, which the ordinary
    // hang_up() at the end confirms.
    bob.request("BYE", {{"Content-Length: 1"}});
    bob.expect(400);
    // An ACK gets no answer in SIP, not even an error, so a broken one is dropped in silence.
    bob.request("ACK", {{"Content-Length: -1"}});
    bob.expect_nothing();
    expect_unheard();
    bob.hang_up();
}

TEST_F(Extensions, AnAnswerWithALengthThatTheDatagramDoesNotHoldIsDropped) {
    start_registered();
    call_leg bob = call_out();
    // Dropped means that the daemon neither acknowledges the 486 nor tells the handset. The same
    // answer without the wrong length then leads to both.
    bob.reply(486, {{"Content-Length: 1"}});
    bob.expect_nothing();
    handset.expect_nothing();
    bob.reply(486);
    bob.expect("ACK");
    handset.expect("display LINE BUSY", "bz");
}

}  // namespace
}  // namespace qnz::test
