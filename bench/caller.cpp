/*
 * Plays the calling side of SIP, one exchange at a time, over a single socket. Each public method
 * renews the Call-ID, target and To through begin_exchange, sends a request and blocks until the
 * matching datagram arrives. A full call then takes To and the target from the 200, because the
 * ACK and BYE are built from them.
 */
#include "bench/caller.h"

#include "core/text.h"

namespace qnz::bench {
namespace {

// The name must match exactly, case included. The result is a view into the message, which has to
// outlive it.
std::string_view header_of(std::string_view message, std::string_view name) {
    while (!message.empty()) {
        const std::string_view line = next_token(message, '\n');
        if (text_before(line, ':') == name) return trim(text_after(line, ':'));
    }
    return {};
}

}  // namespace

stopwatch::duration caller::call() {
    begin_exchange();
    const std::string text = invite();
    const auto sent = stopwatch::now();
    sip_.send(text, callee_.address);
    await("180", "INVITE");
    // The time is taken before pick_up, so the handset's part in answering is not counted.
    const auto until_ringing = stopwatch::now() - sent;

    callee_.pick_up();
    const std::string answer = await("200", "INVITE");
    if (answer.find("m=audio") == answer.npos) give_up("a call was answered without audio");
    // The To of the 200 carries the callee's tag, without which the ACK and BYE would not belong
    // to the dialog.
    to_ = header_of(answer, "To");
    target_ = text_before(text_after(header_of(answer, "Contact"), '<'), '>');
    sip_.send(request("ACK", 1), callee_.address);

    sip_.send(request("BYE", 2), callee_.address);
    await("200", "BYE");
    callee_.put_down();
    return until_ringing;
}

void caller::ask_options() {
    begin_exchange();
    sip_.send(request("OPTIONS", 1), callee_.address);
    await("200", "OPTIONS");
}

stopwatch::duration caller::bounce(const sockaddr_in& echo) {
    begin_exchange();
    const std::string text = invite();
    const auto sent = stopwatch::now();
    sip_.send(text, echo);
    sip_.await("INVITE");
    return stopwatch::now() - sent;
}

void caller::begin_exchange() {
    // With port 40000 the third exchange is "bench-40000-00000003". Late answers to an earlier
    // exchange lack this text and are passed over.
    call_id_ = format("bench-%u-%08d", port_of(sip_.address()), ++exchange_);
    target_ = "sip:100@" + endpoint_text(callee_.address);
    to_ = "<" + target_ + ">";
}

std::string caller::request(const char* method, int sequence, const std::string& body) const {
    const std::string own = endpoint_text(sip_.address());
    return format("%s %s SIP/2.0\r\n", method, target_.c_str()) +
           format("Via: SIP/2.0/UDP %s;branch=z9hG4bK-%s-%s\r\n", own.c_str(), call_id_.c_str(), method) +
           format("From: \"Bob\" <sip:200@%s>;tag=%d\r\n", own.c_str(), exchange_) +
           format("To: %s\r\nCall-ID: %s\r\nCSeq: %d %s\r\n", to_.c_str(), call_id_.c_str(), sequence,
                  method) +
           format("Contact: <sip:200@%s>\r\nMax-Forwards: 70\r\n", own.c_str()) +
           (body.empty() ? "" : "Content-Type: application/sdp\r\n") +
           format("Content-Length: %zu\r\n\r\n", body.size()) + body;
}

std::string caller::invite() const {
    return request("INVITE", 1,
                   format("v=0\r\no=- %d 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                          "m=audio %u RTP/AVP 0 8 101\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n"
                          "a=rtpmap:101 telephone-event/8000\r\n",
                          exchange_, port_of(rtp_.address())));
}

std::string caller::await(std::string_view status, std::string_view method) {
    // The blank and the line end tie the method to the end of a line, as in "CSeq: 2 BYE".
    return sip_.await("SIP/2.0 " + std::string(status), {call_id_, " " + std::string(method) + "\r\n"});
}

}  // namespace qnz::bench
