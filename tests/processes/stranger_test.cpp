// The real daemon in a call, and a stranger on another port who has learnt its Call-ID and the caller's tag.
#include <gmock/gmock.h>

#include "core/text.h"
#include "support/process/device.h"

namespace qnz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* CALL_ID = "stranger-call@far";
constexpr const char* CALLER_TAG = "far-tag";

const std::string AUDIO =
    "v=0\r\no=bob 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0\r\n";
const std::string HOLD =
    "v=0\r\no=bob 1 2 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0\r\na=sendonly\r\n";

// A request of the caller's dialog, sent from wherever `from` is. `to_tag` is the tag that it gives us.
std::string request_in_call(const device& to, const loopback_socket& from, const std::string& method,
                            int cseq, const std::string& to_tag, const std::string& extra = "",
                            const std::string& body = "") {
    const std::string me = endpoint_text(from.address());
    const std::string target = "sip:" + to.number + "@" + to.sip_port.endpoint();
    std::string text = format("%s %s SIP/2.0\r\n", method.c_str(), target.c_str());
    text += format("Via: SIP/2.0/UDP %s;branch=z9hG4bK-%s-%d\r\n", me.c_str(), method.c_str(), cseq);
    text += format("From: \"Bob\" <sip:200@127.0.0.1>;tag=%s\r\n", CALLER_TAG);
    text += format("To: <%s>%s\r\n", target.c_str(), to_tag.empty() ? "" : (";tag=" + to_tag).c_str());
    text += format("Call-ID: %s\r\nCSeq: %d %s\r\n", CALL_ID, cseq, method.c_str());
    text += format("Contact: <sip:200@%s>\r\nMax-Forwards: 70\r\n", me.c_str()) + extra;
    return text + format("Content-Length: %zu\r\n\r\n", body.size()) + body;
}

// The answer to that request, or an empty text when none comes.
std::string answer_to(const loopback_socket& socket, const std::string& method, int cseq) {
    const std::string wanted = format("CSeq: %d %s\r\n", cseq, method.c_str());
    std::string answer;
    const bool came = eventually([&] {
        const auto datagram = socket.receive();
        const bool final = datagram && datagram->data.starts_with("SIP/2.0 ") &&
                           !datagram->data.starts_with("SIP/2.0 1") &&
                           datagram->data.find(wanted) != std::string::npos;
        if (final) answer = datagram->data;
        return final;
    });
    return came ? answer : "";
}

std::string to_tag_of(const std::string& answer) {
    const size_t to = answer.find("\r\nTo: ");
    const size_t tag = answer.find(";tag=", to);
    if (to == std::string::npos || tag == std::string::npos || tag > answer.find("\r\n", to + 2)) return "";
    return answer.substr(tag + 5, answer.find_first_of(";\r", tag + 5) - tag - 5);
}

TEST(Stranger, CannotTouchACallWithoutOurTag) {
    device alice("Alice", "100");
    alice.start_point_to_point();
    const loopback_socket caller, stranger;

    caller.send(request_in_call(alice, caller, "INVITE", 1, "", "Content-Type: application/sdp\r\n", AUDIO),
                alice.sip_port.address());
    alice.handset.expect("ci(200,Bob)", "rg1");
    alice.handset.lift();
    const std::string ok = answer_to(caller, "INVITE", 1);
    ASSERT_THAT(ok, ::testing::StartsWith("SIP/2.0 200"));
    const std::string our_tag = to_tag_of(ok);
    ASSERT_FALSE(our_tag.empty());
    caller.send(request_in_call(alice, caller, "ACK", 1, our_tag), alice.sip_port.address());
    alice.gateway.expect("1 enable on");
    alice.handset.expect("CONNECTED", "LED:OFF");

    const struct {
        const char* method;
        const char* tag;
        std::string extra, body;
    } cases[] = {
        {"BYE", "guessed", "", ""},
        {"INVITE", "guessed", "Content-Type: application/sdp\r\n", HOLD},
        {"REFER", "guessed", "Refer-To: <sip:300@127.0.0.1:9>\r\n", ""},
        {"INFO", "guessed", "Content-Type: application/dtmf-relay\r\n", "Signal=5\r\n"},
        {"BYE", "", "", ""},
        {"INFO", "", "Content-Type: application/dtmf-relay\r\n", "Signal=5\r\n"},
    };
    int cseq = 10;
    for (const auto& [method, tag, extra, body] : cases) {
        SCOPED_TRACE(std::string(method) + " with the tag \"" + tag + "\"");
        stranger.send(request_in_call(alice, stranger, method, ++cseq, tag, extra, body),
                      alice.sip_port.address());
        EXPECT_THAT(answer_to(stranger, method, cseq), ::testing::StartsWith("SIP/2.0 481"));
    }

    // The caller's own INFO comes after all of them, and is the first thing that the handset hears of since.
    caller.send(request_in_call(alice, caller, "INFO", 2, our_tag, "Content-Type: application/dtmf-relay\r\n",
                                "Signal=7\r\n"),
                alice.sip_port.address());
    EXPECT_THAT(answer_to(caller, "INFO", 2), ::testing::StartsWith("SIP/2.0 200"));
    EXPECT_TRUE(eventually([&] { return alice.handset.unread().find("DTMF 7") != std::string::npos; }));
    EXPECT_EQ(trim(alice.handset.unread()), "DTMF 7");
    EXPECT_THAT(alice.gateway.unread(), Not(HasSubstr("close")));
    EXPECT_THAT(alice.gateway.unread(), Not(HasSubstr("enable off")));

    caller.send(request_in_call(alice, caller, "BYE", 3, our_tag), alice.sip_port.address());
    EXPECT_THAT(answer_to(caller, "BYE", 3), ::testing::StartsWith("SIP/2.0 200"));
    alice.handset.expect("display CALL END");
    alice.gateway.expect("1 close");
}

}  // namespace
}  // namespace qnz::test
