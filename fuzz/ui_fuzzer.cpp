// Commands of the user-interface process, separated by "|". The far end answers every call.
#include "fuzzer.h"
#include "scene.h"

namespace qnz::test {
namespace {

constexpr int MOST_COMMANDS = 24;

// Content-Length is checked on all messages, but only requests other than ACK get a 200, and only
// an INVITE's 200 carries SDP.
void agree(sip_peer& far_end, const sip_text& request) {
    EXPECT_EQ(request.header("Content-Length"), std::to_string(request.body.size())) << request.text();
    if (request.status() || request.method() == "ACK") return;
    far_end.reply(
        request, 200,
        {{"Contact: <sip:far@" + far_end.address() + ">"}, request.method() == "INVITE" ? audio_sdp() : ""});
}

}  // namespace

void fuzz(std::string_view input) {
    scene phone(input);
    // Each command shortens the input, and its messages are answered before the next one, so later
    // commands can meet an established call.
    for (int commands = 0; commands < MOST_COMMANDS && !input.empty(); ++commands) {
        phone.handset.send(next_token(input, '|'));
        for (const sip_text& msg : phone.far_end.take_inbox()) agree(phone.far_end, msg);
    }
}

}  // namespace qnz::test
