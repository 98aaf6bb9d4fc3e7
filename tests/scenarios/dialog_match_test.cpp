// A request belongs to a call by its Call-ID, the peer's tag and our own, whichever side placed the call.
#include "scenarios/services.h"

namespace qnz::test {
namespace {

using texts = transcript::texts;

struct DialogMatch : service_scenario {
    // Our To as the peer writes it, with our tag in place of the one we gave.
    static std::string to_with_tag(const call_leg& party, std::string_view tag) {
        const std::string& ours = party.dialog().remote;
        const std::string bare = ours.substr(0, ours.find(";tag="));
        return "To: " + bare + (tag.empty() ? "" : ";tag=" + std::string(tag));
    }

    // Every request of the peer that could change the call, with a To that names no dialog of ours.
    void expect_untouched_by_a_wrong_tag(call_leg& party) {
        const struct {
            const char* tag;
            const char* method;
            content with;
            int status;
            texts shown;
        } cases[] = {
            {"wrong", "BYE", {}, 481, {}},
            {"wrong", "INVITE", {.body = hold_sdp()}, 481, {}},
            {"wrong", "REFER", {{"Refer-To: <" + uri_of("300") + ">"}}, 481, {}},
            {"wrong", "INFO", {{"Content-Type: application/dtmf-relay"}, "Signal=5\r\n"}, 481, {}},
            {"wrong", "MESSAGE", {{"Content-Type: text/plain"}, "hello"}, 481, {}},
            {"wrong",
             "NOTIFY",
             {{"Event: refer", "Content-Type: message/sipfrag"}, "SIP/2.0 200 OK\r\n"},
             481,
             {}},
            // Without a tag of ours a request is outside every dialog.
            {"", "BYE", {}, 481, {}},
            {"", "REFER", {{"Refer-To: <" + uri_of("300") + ">"}}, 400, {}},
            {"", "INFO", {{"Content-Type: application/dtmf-relay"}, "Signal=5\r\n"}, 481, {}},
            {"", "MESSAGE", {{"Content-Type: text/plain"}, "hello"}, 200, {"MSG 200 0 hello"}},
            {"",
             "NOTIFY",
             {{"Event: refer", "Content-Type: message/sipfrag"}, "SIP/2.0 200 OK\r\n"},
             481,
             {}},
        };
        for (const auto& [tag, method, with, status, shown] : cases) {
            SCOPED_TRACE(std::string(method) + " with the tag \"" + tag + "\"");
            content stranger = with;
            stranger.headers.push_back(to_with_tag(party, tag));
            party.request(method, stranger);
            EXPECT_EQ(party.expect(status).cseq_method(), method);
            EXPECT_EQ(handset.take(), shown);
            gateway.expect_nothing();
            far_end.expect_nothing();
        }
    }

    // The same requests with our tag still do what they always did.
    void expect_served_with_the_right_tag(call_leg& party) {
        party.request("INFO", {{"Content-Type: application/dtmf-relay"}, "Signal=5\r\n"});
        party.expect(200);
        handset.expect_exactly("DTMF 5");
        party.renegotiate(hold_sdp());
        handset.expect_exactly("music");
        gateway.expect_exactly("1 enable off");
        party.hang_up();
        handset.expect("display CALL END");
        gateway.expect("1 close");
    }
};

TEST_F(DialogMatch, InACallThatWeAnsweredNeedsTheTagOfOurAnswer) {
    start_registered();
    auto bob = connect_incoming();
    expect_untouched_by_a_wrong_tag(bob);
    expect_served_with_the_right_tag(bob);
}

TEST_F(DialogMatch, InACallThatWePlacedNeedsTheTagOfOurInvite) {
    start_registered();
    auto bob = connect_outgoing();
    expect_untouched_by_a_wrong_tag(bob);
    expect_served_with_the_right_tag(bob);
}

// While our INVITE waits for its answer, the callee's early dialog is matched as strictly.
TEST_F(DialogMatch, InTheEarlyDialogOfOurCallNeedsOurTag) {
    start_registered();
    auto callee = call_out();
    callee.reply(180);
    forget_texts();
    for (const char* method : {"BYE", "INFO", "INVITE"}) {
        callee.request(method, {{to_with_tag(callee, "wrong")}});
        EXPECT_EQ(callee.expect(481).cseq_method(), method);
    }
    handset.expect_nothing();
    callee.answer();
    handset.expect("CONNECTED");
    forget_texts();
    expect_served_with_the_right_tag(callee);
}

// An INVITE without our tag is a new call, even with the Call-ID and the tag of one that stands.
TEST_F(DialogMatch, AnInviteWithoutOurTagIsANewCall) {
    store["SIP_CONTACT0_CALL_WAIT"] = "0";
    start_registered();
    auto bob = connect_incoming();
    dialog_state beside = bob.dialog();
    beside.remote = to_with_tag(bob, "").substr(4);
    call_leg stranger(far_end, beside);
    stranger.reinvite(hold_sdp());
    stranger.expect(486);
    handset.expect_nothing();
    gateway.expect_nothing();
    expect_served_with_the_right_tag(bob);
}

TEST_F(DialogMatch, TheReportOfATransferNeedsTheDialogOfOurRefer) {
    start_registered();
    auto bob = connect_incoming();
    handset.send(":transfer");
    accept_hold(bob);
    handset.send("300#");
    handset.hang_up();
    bob.accept("REFER");
    forget_texts();
    for (const char* tag : {"wrong", ""}) {
        bob.request("NOTIFY", {{"Event: refer", "Content-Type: message/sipfrag", to_with_tag(bob, tag)},
                               "SIP/2.0 200 OK\r\n"});
        bob.expect(481);
    }
    bob.expect_nothing();
    notify(bob, 200);
    bob.accept("BYE");
    gateway.expect("1 close");
}

// This mode agrees to every BYE, but ends only the call that one names.
TEST_F(DialogMatch, AByeThatNamesNoCallOfOursEndsNothingInPmode1) {
    start_registered({"--pmode", "1"});
    auto bob = connect_incoming();
    for (const char* tag : {"wrong", ""}) {
        bob.request("BYE", {{to_with_tag(bob, tag)}});
        bob.expect(200);
    }
    handset.expect_nothing();
    gateway.expect_nothing();
    expect_served_with_the_right_tag(bob);
}

// A request that names our tag but another Call-ID, or no call of ours at all.
TEST_F(DialogMatch, ATagOfOursInAnotherCallNamesNothing) {
    start_registered();
    auto bob = connect_incoming();
    const std::string to = to_with_tag(bob, sip_text{"", {"To: " + bob.dialog().remote}}.tag("To"));
    for (const char* method : {"BYE", "INFO", "REFER", "MESSAGE", "INVITE", "OPTIONS", "NOTIFY", "UPDATE",
                               "SUBSCRIBE", "REGISTER"}) {
        EXPECT_EQ(far_end.ask(method, "100", {{to}}).status(), 481) << method;
    }
    handset.expect_nothing();
    gateway.expect_nothing();
    expect_served_with_the_right_tag(bob);
}

// A call whose INVITE made no offer takes its media from the ACK of our answer, and only from the caller's.
TEST_F(DialogMatch, AnAckWithoutOurTagGivesTheCallNoMedia) {
    start_registered();
    auto caller = far_end.invite("100", {.body = ""});
    caller.expect(180);
    handset.lift();
    caller.expect(200);
    gateway.expect_exactly("1 open");
    for (const char* tag : {"wrong", ""}) {
        dialog_state beside = caller.dialog();
        beside.remote = to_with_tag(caller, tag).substr(4);
        call_leg(far_end, beside).ack(audio_sdp(4100));
        gateway.expect_nothing();
    }
    caller.ack(audio_sdp(4100));
    gateway.expect_exactly("1 set ulaw/0 remote 127.0.0.1:4100", "1 enable on", "1 set rfc2833/101");
}

// Where two calls stand when the stranger comes: one queued behind the other, or both given to a transfer.
struct two_calls {
    const char* name;
    std::pair<call_leg, call_leg> (*reach)(DialogMatch&);
};

void PrintTo(const two_calls& each, std::ostream* out) {
    *out << each.name;
}

constexpr two_calls two_calls_cases[] = {
    {"Held",
     [](DialogMatch& s) {
         return std::pair{s.hold_bob(":hold"), s.talk_to_carol()};
     }},
    {"Waiting",
     [](DialogMatch& s) {
         auto bob = s.connect_incoming();
         auto carol = s.far_end.invite("100", {.from = "300"});
         carol.expect(180);
         return std::pair{bob, carol};
     }},
    {"Conference",
     [](DialogMatch& s) {
         auto bob = s.hold_bob(":transfer");
         auto carol = s.talk_to_carol();
         s.handset.send(":conf");
         bob.accept("INVITE");
         return std::pair{bob, carol};
     }},
    {"TransferWithReplaces",
     [](DialogMatch& s) {
         auto bob = s.hold_bob(":transfer");
         auto carol = s.talk_to_carol();
         s.handset.hang_up();
         EXPECT_EQ(bob.accept("REFER").uri_in("Refer-To"), s.uri_replacing("300", carol));
         return std::pair{bob, carol};
     }},
    {"TransferredByThePeer",
     [](DialogMatch& s) {
         auto bob = s.connect_incoming();
         bob.request("REFER", {{"Refer-To: <" + s.uri_of("300") + ">"}});
         bob.expect(202);
         bob.accept("NOTIFY");
         auto carol = s.far_end.expect_invite("300");
         carol.answer();
         bob.accept("NOTIFY");
         return std::pair{bob, carol};
     }},
};

struct TwoCalls : DialogMatch, ::testing::WithParamInterface<two_calls> {};

TEST_P(TwoCalls, NeitherCanBeTouchedWithoutOurTag) {
    start_registered();
    auto [bob, carol] = GetParam().reach(*this);
    forget_texts();
    for (call_leg* party : {&bob, &carol}) {
        for (const auto& [tag, method] :
             {std::pair{"wrong", "BYE"}, {"wrong", "INFO"}, {"wrong", "INVITE"}, {"", "BYE"}, {"", "INFO"}}) {
            SCOPED_TRACE(std::string(method) + " with the tag \"" + tag + "\"");
            content with = std::string_view(method) == "INVITE"
                               ? content{.body = hold_sdp()}
                               : content{{"Content-Type: application/dtmf-relay"}, "Signal=5\r\n"};
            with.headers.push_back(to_with_tag(*party, tag));
            party->request(method, with);
            EXPECT_EQ(party->expect(481).cseq_method(), method);
            handset.expect_nothing();
            gateway.expect_nothing();
        }
    }
    // Each call is still there for its own party to end.
    carol.hang_up();
    bob.hang_up();
}

INSTANTIATE_TEST_SUITE_P(While, TwoCalls, ::testing::ValuesIn(two_calls_cases),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace qnz::test
