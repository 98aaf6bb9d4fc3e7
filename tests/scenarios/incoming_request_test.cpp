// Requests other than INVITE, and what a hostile peer can do with any of them.
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

using namespace std::string_literals;
using texts = transcript::texts;

struct IncomingRequest : scenario {
    sip_text notify_summary(const std::string& body, std::string_view user = "100") {
        return far_end.ask(
            "NOTIFY", user,
            {{"Event: Message-Summary;id=6", "Content-Type: application/simple-message-summary"}, body});
    }

    sip_text send_message(const std::string& body, std::string_view user = "100", header_lines headers = {}) {
        headers.push_back("Content-Type: text/plain");
        return far_end.ask("MESSAGE", user, {headers, body});
    }
};

TEST_F(IncomingRequest, OutsideAnyCallIsAnsweredByItsMethod) {
    start_registered();
    const struct {
        const char* method;
        const char* user;
        int status;  // 0 for no answer
    } cases[] = {
        {"BYE", "100", 481},     {"CANCEL", "100", 481},  {"INFO", "100", 481}, {"REFER", "100", 400},
        {"MESSAGE", "100", 400}, {"OPTIONS", "101", 404}, {"NOTIFY", "100", 0}, {"SUBSCRIBE", "100", 0},
        {"REGISTER", "100", 0},  {"UPDATE", "100", 0},    {"ACK", "100", 0},
    };
    for (const auto& [method, user, status] : cases) {
        EXPECT_EQ(far_end.ask(method, user).status(), status) << method;
    }
    handset.expect_nothing();
}

TEST_F(IncomingRequest, ByeOfAnUnknownCallSucceedsInPmode1) {
    start_registered({"--pmode", "1"});
    EXPECT_EQ(far_end.ask("BYE", "100").status(), 200);
}

TEST_F(IncomingRequest, OptionsListsTheMethods) {
    start_registered();
    const sip_text ok = far_end.ask("OPTIONS", "100");
    EXPECT_EQ(ok.status(), 200);
    EXPECT_NE(ok.tag("To"), "");
    EXPECT_EQ(ok.uri_in("Contact"), "sip:100@" + daemon_address());
    EXPECT_EQ(ok.header("Allow"),
              "INVITE, ACK, BYE, CANCEL, OPTIONS, NOTIFY, REFER, REGISTER, MESSAGE, INFO, SUBSCRIBE");
}

TEST_F(IncomingRequest, InfoReportsTheFirstThingThatItSays) {
    start_registered();
    auto bob = connect_incoming();
    const char* text = "application/dtmf-relay";
    const char* event = "audio/telephone-event";
    const struct {
        const char* type;
        std::string body;
        texts shown;
    } cases[] = {
        {text, "Signal=5\r\nDuration=160\r\n", {"DTMF 5"}},
        {text, "Duration=160\r\nsignal= #", {"DTMF #"}},
        {text, "Signal=\r\nSignal=1\r\nSignal=2\r\n", {"DTMF 1"}},
        {text, " Signal=5\r\nSignal\r\n", {}},
        {text, "Calling-Number: 123\r\n", {"SCRI 123 pending"}},
        {text, "Stop CallWaitingTone", {"SCRI"}},
        {text, "", {}},
        {event, "\x07\x8a\x03\x20", {"DTMF 7"}},
        {event, "\0\x8a\0\xa0"s, {"DTMF 0"}},
        {event, "\x0a\x8a\x03\x20", {"DTMF *"}},
        {event, "\x0b\x8a\x03\x20", {"DTMF #"}},
        {event, "\x20\x8a\x03\x20", {}},
        {event, "\x07", {}},
        {event, "", {}},
    };
    for (const auto& [type, body, shown] : cases) {
        SCOPED_TRACE(::testing::PrintToString(body));
        bob.request("INFO", {{"Content-Type: "s + type}, body});
        bob.expect(200);
        EXPECT_EQ(handset.take(), shown);
    }
}

TEST_F(IncomingRequest, MessageSummaryLightsTheLamp) {
    store["SIP_MWI"] = "1";
    start_registered();
    const std::pair<const char*, texts> cases[] = {
        {"Messages-Waiting: yes\r\nVoice-Message: 2/8 (0/2)\r\n", {"MWI2"}},
        {"\r\nmessages-waiting: YES\nVoicemail: 11/0", {"MWI11"}},
        {"Messages-Waiting: yes\r\nVoice-Message: 0/8\r\n", {"MWI"}},
        {"Messages-Waiting: yes", {"MWI1"}},
        {"Messages-Waiting: no\r\n", {"MWI"}},
        {"Messages-Waiting: yes\r\nVoice-Message: 2\r\n", {}},
        {"Messages-Waiting\r\n", {}},
        {"Fax-Message: 1/1\r\n", {}},
        {"", {}},
    };
    for (const auto& [body, shown] : cases) {
        EXPECT_EQ(notify_summary(body).status(), 200) << body;
        EXPECT_EQ(handset.take(), shown) << body;
    }
    EXPECT_THAT(notify_summary("Messages-Waiting: yes", "101").header("Date"),
                ::testing::MatchesRegex("...,  1.  Nov  2023  ..:..:.. GMT"));
    handset.expect_nothing();
}

TEST_F(IncomingRequest, MessageSummaryGivesNoCountWhileThatIsSwitchedOff) {
    start_registered();
    notify_summary("Messages-Waiting: yes\r\nVoice-Message: 2/8\r\n");
    notify_summary("Messages-Waiting: no\r\n");
    handset.expect_exactly("MWI");
}

TEST_F(IncomingRequest, MessageSummaryIsOnlyForTheDefaultDialect) {
    start_registered({"--newui"});
    EXPECT_EQ(notify_summary("Messages-Waiting: yes\r\n").status(), 200);
    handset.expect_nothing();
}

TEST_F(IncomingRequest, MessageReachesTheFirstLine) {
    scripted_handset& second = add_line();
    start_registered();
    const sip_text ok = send_message("two\r\nlines", "100", {"Message-ID: 42"});
    EXPECT_EQ(ok.status(), 200);
    EXPECT_NE(ok.tag("To"), "");
    send_message(std::string(2000, 'x'));
    EXPECT_EQ(send_message("lost", "101").status(), 400);
    handset.expect_exactly("MSG 200 42 two\r\nlines", "MSG 200 0 " + std::string(1013, 'x'));
    second.expect_nothing();
}

TEST_F(IncomingRequest, MessageThatTheHandsetCannotShowIsRefused) {
    start_registered();
    const struct {
        const char* why;
        header_lines headers;
        int status;
        const char* accept_encoding;
    } cases[] = {
        {"delivery report", {"Content-Type: message/imdn+xml"}, 415, ""},
        {"typing notice",
         {"Content-Type: application/im-iscomposing+xml", "Content-Encoding: deflate"},
         415,
         "identity"},
        {"compressed text", {"Content-Type: text/plain", "Content-Encoding: deflate"}, 415, "identity"},
        {"text with a charset",
         {"Content-Type: Text/Plain;charset=UTF-8", "Content-Encoding: identity"},
         200,
         ""},
    };
    for (const auto& [why, headers, status, accept_encoding] : cases) {
        SCOPED_TRACE(why);
        const sip_text answer = far_end.ask("MESSAGE", "100", {headers, "hello"});
        EXPECT_EQ(answer.status(), status);
        EXPECT_NE(answer.tag("To"), "");
        EXPECT_EQ(answer.header("Accept"), status == 415 ? "text/plain" : "");
        EXPECT_EQ(answer.header("Accept-Encoding"), accept_encoding);
    }
    handset.expect_exactly("MSG 200 0 hello");

    // One that does not say what it holds loses its body to the parser, as ever.
    const std::string target = "sip:100@" + daemon_address();
    far_end.send_raw("MESSAGE " + target + " SIP/2.0\r\nVia: SIP/2.0/UDP " + far_end.address() +
                     ";branch=z9hG4bKuntyped\r\nFrom: <sip:200@" + far_end.address() + ">;tag=u\r\nTo: <" +
                     target + ">\r\nCall-ID: untyped@far\r\nCSeq: 1 MESSAGE\r\n" +
                     "Content-Length: 5\r\n\r\nhello");
    handset.expect_nothing();
    EXPECT_THAT(far_end.take_inbox(), ElementsAre(::testing::Property(&sip_text::status, 400)));
}

TEST_F(IncomingRequest, NamesItsNumberAmongSeveral) {
    store["SIP_CONTACT0_DIAL_DIGITS_2"] = "102";
    start_registered({"--mul-num"});
    send_message("hello", "102");
    send_message("hello", "102", {"To: <sip:other@host>"});
    handset.expect_exactly("MSG#2 200 0 hello", "MSG#1 200 0 hello");
}

TEST_F(IncomingRequest, NamesItsAccountAmongSeveralServers) {
    add_account(3, "103", far_end);
    start_registered({"--mul-svr"});
    send_message("hello", "103");
    notify_summary("Messages-Waiting: yes\r\n", "103");
    handset.expect_exactly("MSG#2 200 0 hello", "LINE2 MWI1");

    handset.lift();
    far_end.invite("103").cancel();
    handset.expect("CDR I #2200 \"Bob\" 0 0");
}

TEST_F(IncomingRequest, ByeInTheEarlyDialogOfOurOwnCallChangesNothing) {
    start_registered();
    handset.dial("200");
    auto callee = far_end.expect_invite("200");
    callee.reply(180);
    callee.hang_up();
    callee.answer();
    handset.expect("CONNECTED");
}

using HostilePeer = IncomingRequest;

TEST_F(HostilePeer, NeedsTheCallIdAndBothTagsToTouchACall) {
    start_registered();
    auto bob = connect_incoming();
    const dialog_state& call = bob.dialog();
    const std::string to = "To: " + call.remote;
    for (const header_lines& guess : {
             header_lines{to, "Call-ID: " + call.call_id},
             header_lines{to, "Call-ID: " + call.call_id, "From: " + call.local},
             header_lines{to, "From: " + call.local + ";tag=" + call.local_tag},
         }) {
        EXPECT_EQ(far_end.ask("BYE", "100", {guess}).status(), 481);
        EXPECT_EQ(far_end.ask("CANCEL", "100", {guess}).status(), 481);
    }
    handset.expect_nothing();

    // Nor does a tag of ours that a switch has rewritten.
    bob.request("BYE", {{"To: <sip:100@host>;tag=rewritten"}});
    bob.expect(481);
    handset.expect_nothing();
    bob.hang_up();
    handset.expect("display CALL END");
}

TEST_F(HostilePeer, AddsNoLineToAHandsetRecordOrASipMessage) {
    start_registered({"--newui"});
    const std::string user = "2%0D%0AEvil%3A%201";
    auto caller = far_end.invite(
        "100", {.from = user, .headers = {"Contact: <sip:" + user + "@" + far_end.address() + ">"}});
    EXPECT_EQ(caller.expect(180).header("Evil"), "");
    handset.lift();
    caller.expect(200);
    caller.ack();
    send_message("hello", "100", {"From: <sip:" + user + "@host>;tag=1"});
    handset.hang_up();

    const sip_text bye = caller.accept("BYE");
    EXPECT_EQ(bye.header("Evil"), "");
    EXPECT_THAT(bye.start_line, ::testing::EndsWith(" SIP/2.0"));
    const texts shown = handset.take();
    EXPECT_THAT(shown, ::testing::Contains(HasSubstr("nunmber: 2  Evil: 1\n")));
    EXPECT_THAT(shown, ::testing::Each(Not(HasSubstr("\nEvil"))));
}

TEST_F(HostilePeer, IsIgnoredWhenOneLineMatchesTheSpamPattern) {
    start_registered({"--spam"});
    EXPECT_EQ(far_end.ask("BYE", "100", {{"Subject: bye user-agent RTC/1.2"}}).status(), 0);
    EXPECT_EQ(far_end.ask("BYE", "100", {{"User-Agent: RTC/1.2"}}).status(), 481);
}

TEST_F(HostilePeer, CannotCrowdOutACallWithRequestsThatGetNoAnswer) {
    start_registered();
    auto caller = far_end.invite("100");
    caller.expect(180);
    auto server_transactions = [&] { return daemon().phone.osip.transactions[NIST].count(); };

    for (int i = 0; i < 400; ++i) far_end.ask("SUBSCRIBE", "100");
    EXPECT_LE(server_transactions(), 256);
    EXPECT_EQ(far_end.ask("OPTIONS", "100").status(), 200);
    advance(40s);
    EXPECT_EQ(server_transactions(), 0);

    handset.lift();
    caller.expect(200);
}

}  // namespace
}  // namespace qnz::test
