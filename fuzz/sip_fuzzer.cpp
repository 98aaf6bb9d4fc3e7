// SIP datagrams into a daemon with a live call. A line "====" separates them. One that begins with "!" is a
// key on the handset, and one that begins with "+" is so many seconds. Placeholders let them find the call:
//
//   $U  the daemon's URI         $V  a fresh Via                       $R  what answers its last request
//   $F  the far end's address    $D  From, To and Call-ID of the call  $Q  what answers its last INVITE
//   $L  the body's length        $P  the call as a Replaces value      $I  what follows our INVITE, but CSeq
#include <algorithm>

#include "fuzzer.h"
#include "scene.h"

namespace qnz::test {
namespace {

constexpr std::string_view SEPARATOR = "\n====\n";
constexpr int MOST_STEPS = 12;

std::string joined(const header_lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
    return text;
}

class sip_script : public scene {
public:
    using scene::scene;

    void step(std::string_view text) {
        read_inbox();
        if (text.starts_with('!')) return handset.send(text.substr(1, 100));
        if (text.starts_with('+')) return advance(std::clamp(to_int(text), 0, 200) * 1s);
        std::string datagram;
        for (size_t at = 0; at < text.size() && datagram.size() < 60'000; ++at) {
            const auto value = text[at] == '$' ? placeholder(text.substr(at + 1)) : std::nullopt;
            datagram += value.value_or(std::string(1, text[at]));
            if (value) ++at;
        }
        far_end.send_raw(datagram);
    }

private:
    void read_inbox() {
        for (const sip_text& msg : far_end.take_inbox()) {
            if (msg.status() || msg.method() == "ACK") continue;
            last_request_ = msg;
            if (msg.method() == "INVITE") last_invite_ = msg;
        }
    }

    std::optional<std::string> placeholder(std::string_view rest) {
        const dialog_state& dialog = call->dialog();
        const size_t head_end = rest.find("\n\n");
        switch (rest.empty() ? 0 : rest[0]) {
        case 'U':
            return "sip:100@" + daemon_address();
        case 'F':
            return far_end.address();
        case 'L':
            return std::to_string(head_end == rest.npos ? 0 : rest.size() - head_end - 2);
        case 'V':
            return format("Via: SIP/2.0/UDP %s;branch=z9hG4bK%d", far_end.address().c_str(), ++branches_);
        case 'D':
            return joined({"From: " + dialog.local + ";tag=" + dialog.local_tag, "To: " + dialog.remote,
                           "Call-ID: " + dialog.call_id});
        case 'P':
            return call->replaces();
        case 'R':
            return joined(response_to(last_request_, 0, dialog.local_tag).lines);
        case 'Q':
            return joined(response_to(last_invite_, 0, dialog.local_tag).lines);
        case 'I':
            return joined(response_to(dialog.sent_invite, 0, "").with({"CSeq:"}).lines);
        default:
            return std::nullopt;
        }
    }

    sip_text last_invite_ = call->invite();
    sip_text last_request_ = last_invite_;
    int branches_ = 0;
};

}  // namespace

void fuzz(std::string_view input) {
    sip_script script(input);
    for (int steps = 0; steps < MOST_STEPS && !input.empty(); ++steps) {
        const size_t end = input.find(SEPARATOR);
        const bool last = end == input.npos;
        script.step(input.substr(0, last || input[0] == '!' ? end : end + 1));
        input = last ? "" : input.substr(end + SEPARATOR.size());
    }
}

}  // namespace qnz::test
