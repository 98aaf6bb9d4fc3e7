// The real daemon against a name server that takes its time.
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "core/text.h"
#include "support/name_server.h"
#include "support/process/device.h"

namespace qnz::test {
namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

constexpr auto ANSWER_DELAY = 2s;

// The number goes into branch, tag and Call-ID, so requests with different numbers belong to
// different calls although each has CSeq 1. The To header has no tag, as none of them continues a
// dialog.
std::string request_to(const device& to, const loopback_socket& from, const std::string& method, int number,
                       const std::string& body = "") {
    const std::string me = endpoint_text(from.address());
    const std::string target = "sip:" + to.number + "@" + to.sip_port.endpoint();
    std::string text = format("%s %s SIP/2.0\r\n", method.c_str(), target.c_str());
    text += format("Via: SIP/2.0/UDP %s;branch=z9hG4bK-lookup-%d\r\n", me.c_str(), number);
    text += format("From: \"Bob\" <sip:200@%s>;tag=bob-%d\r\n", me.c_str(), number);
    text += format("To: <%s>\r\nCall-ID: lookup-%d@far\r\n", target.c_str(), number);
    text += format("CSeq: 1 %s\r\nContact: <sip:200@%s>\r\nMax-Forwards: 70\r\n", method.c_str(), me.c_str());
    if (!body.empty()) text += "Content-Type: application/sdp\r\n";
    return text + format("Content-Length: %zu\r\n\r\n", body.size()) + body;
}

// Whether an answer whose head has `head` and whose CSeq names `method` comes.
bool answered(const loopback_socket& socket, const std::string& head, const std::string& method) {
    // Each try takes one datagram and drops it if it does not fit, so answers to the INVITE are
    // passed over while the one to OPTIONS is awaited.
    const std::string cseq = "CSeq: 1 " + method;
    return eventually([&] {
        const auto datagram = socket.receive();
        return datagram && datagram->data.starts_with(head) && datagram->data.find(cseq) != std::string::npos;
    });
}

TEST(NameLookup, LeavesTheDaemonFreeWhileTheNameServerThinks) {
    name_server names;
    device alice("Alice", "100");
    const std::string conf = alice.daemon.dir.write("resolv.conf", name_server::RESOLV_CONF);
    alice.start_with(
        {"--p2p", "--no-ui", "--ui", alice.handset.endpoint(), "-u", "100", "--early-media"}, "",
        {"QNZSIP_RESOLV_CONF=" + conf, "QNZSIP_NAME_SERVER_PORT=" + std::to_string(names.port())});
    alice.handset.expect("SVRD2");
    alice.gateway.expect("info");

    const loopback_socket bob;
    // The connection line carries a name where an address could stand, so the daemon has to look
    // it up before it knows where the media goes.
    const std::string sdp =
        "v=0\r\no=bob 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 media.example\r\nt=0 0\r\n"
        "m=audio 4000 RTP/AVP 0\r\n";
    bob.send(request_to(alice, bob, "INVITE", 1, sdp), alice.sip_port.address());
    ASSERT_TRUE(eventually([&] { return names.serve(); })) << "no query for media.example";
    const auto asked = steady::now();
    EXPECT_EQ(names.queries.back().name, "media.example");

    // Sent while the lookup is still open. A daemon that waited for the name could answer only
    // after two seconds, and the limit below is one.
    bob.send(request_to(alice, bob, "OPTIONS", 2), alice.sip_port.address());
    EXPECT_TRUE(answered(bob, "SIP/2.0 200", "OPTIONS"));
    EXPECT_LT(steady::now() - asked, ANSWER_DELAY / 2);
    alice.gateway.expect("1 set ulaw/0 remote 127.0.0.1:4000");

    // Counts from the query and not from here, so the time already spent is included.
    std::this_thread::sleep_until(asked + ANSWER_DELAY);
    names.socket.send(dns_answer(names.queries.back(), "192.0.2.7"), names.queries.back().from);
    // Session 1 goes on and only its remote address is replaced; the codec is not set again.
    alice.gateway.expect("1 set remote 192.0.2.7:4000");
}

}  // namespace
}  // namespace qnz::test
