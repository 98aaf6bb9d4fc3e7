// The steps that the scenarios of hold, transfer and conference share. Bob (200) is the first party, with
// gateway session 1; Carol (300) is the second, with session 2.
#pragma once

#include "support/rig/rig.h"

namespace qnz::test {

// The gateway sees no order between the requests of two sessions.
using ::testing::UnorderedElementsAre;

struct service_scenario : scenario {
    // Agrees to the daemon's re-INVITE, which must be of that kind.
    void accept_hold(call_leg& party) {
        const std::string offer = party.accept("INVITE").body;
        EXPECT_THAT(offer, HasSubstr("c=IN IP4 0.0.0.0\r\n"));
        EXPECT_THAT(offer, HasSubstr("a=sendonly\r\n"));
    }
    void accept_retrieve(call_leg& party) {
        const std::string offer = party.accept("INVITE").body;
        EXPECT_THAT(offer, Not(HasSubstr("0.0.0.0")));
        EXPECT_THAT(offer, HasSubstr("a=sendrecv\r\n"));
    }

    // Bob has called, and that key has put him on hold.
    call_leg hold_bob(std::string_view key) {
        call_leg bob = connect_incoming();
        handset.send(key);
        accept_hold(bob);
        forget_texts();
        return bob;
    }

    // Dials Carol, and sits out the wait that some modes make before they call her.
    call_leg call_carol() {
        handset.send("300#");
        advance(2s);
        forget_texts();
        return far_end.expect_invite("300");
    }

    call_leg talk_to_carol() {
        call_leg carol = call_carol();
        carol.answer(audio_sdp(5000));
        forget_texts();
        return carol;
    }

    // The transferee's report on a transfer.
    void notify(call_leg& transferee, int status) {
        transferee.request("NOTIFY", {{"Event: refer;id=2", "Content-Type: message/sipfrag"},
                                      format("SIP/2.0 %d Scripted\r\n", status)});
        transferee.expect(200);
    }

    std::string uri_of(const std::string& user) const { return "sip:" + user + "@" + far_end.address(); }

    // The URI that has a third party take that call over, with its Replaces escaped once.
    std::string uri_replacing(const std::string& user, const call_leg& replaced) const {
        const dialog_state& dialog = replaced.dialog();
        const std::string daemon_tag = sip_text{"", {"To: " + dialog.remote}}.tag("To");
        return uri_of(user) + "?Replaces=" +
               escaped(dialog.call_id + ";to-tag=" + dialog.local_tag + ";from-tag=" + daemon_tag);
    }

    static std::string escaped(std::string_view text) {
        std::string out;
        for (char ch : text)
            out += ch == '@' || ch == ';' || ch == '=' ? format("%%%02X", ch) : std::string{ch};
        return out;
    }

    // The record of a call that ends now, after so many seconds.
    std::string record(const std::string& party, int seconds) {
        return "CDR " + party + " " + std::to_string(clock.wall() - seconds) + " " + std::to_string(seconds);
    }

    // A state report of the new dialect.
    static std::string state(const std::string& name, const std::string& body) {
        return "STATE CCP/1.0\nphone-state: " + name + "\n" + body + "\n\n";
    }
};

}  // namespace qnz::test
