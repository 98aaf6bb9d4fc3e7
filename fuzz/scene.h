// A fresh daemon in the middle of something. An input that begins with "@" and two characters chooses the
// situation and the options with them; any other finds a plain incoming call.
#pragma once

#include "support/rig/rig.h"

namespace qnz::test {

class scene : public rig {
public:
    // Cuts the choice off the input.
    explicit scene(std::string_view& input) {
        const bool chosen = input.size() >= 3 && input[0] == '@';
        store["SIP_MWI"] = "1";
        start_registered(options(chosen ? input[2] : '0'));
        prepare(chosen ? input[1] : 'i');
        if (chosen) input = trim_left(input.substr(3));
    }
    ~scene() {
        // The far end cannot end a held call that it does not know it has. Each round takes one back.
        const line& ln = *klist_first(klist_first(daemon().phone.groups)->lines);
        for (int round = 0; round < MG_MAX_SESSIONS && !(ln.calls.empty() && ln.ct_sessions.empty());
             ++round) {
            far_end.wind_down();
            if (!ln.ct_sessions.empty()) advance(5min);
            for (const char* key : {"hu", "HWR", ":login", "hd", "hf", "hu"}) handset.send(key);
        }
        expect_nothing_left_behind();
    }

    std::optional<call_leg> call;

private:
    static command_line options(unsigned char choice) {
        command_line words{"--t38", "--noalive", "--obddtmf", std::to_string(choice % 3)};
        if (choice & 4) words.push_back("--newui");
        if (choice & 8) words.push_back("--pending-lbc");
        if (choice & 64) words.insert(words.end(), {"--dispatch", "--vrb", "--update-systime", "--spam"});
        if (choice & 128) words.push_back("--mul-num");
        return words;
    }

    void prepare(char situation) {
        if (situation == 'r') {
            call = far_end.invite("100");
        } else if (situation == 'd') {
            handset.dial("200");
            call = far_end.expect_invite("200");
        } else {
            call = situation == 'o' ? connect_outgoing() : connect_incoming();
            continue_call(situation);
        }
    }

    void continue_call(char situation) {
        if (situation == 'h') handset.send(":hold");
        if (situation == 'w') far_end.invite("100");
        if (situation == 't') {
            for (const char* key : {":transfer", "300", "hu"}) handset.send(key);
        }
        if (situation == 'g') {
            far_end.answers.clear();
            advance(1min);
        }
    }
};

}  // namespace qnz::test
