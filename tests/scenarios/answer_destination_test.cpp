// Answers go back to where a request came from, whatever host and port its top Via names: behind a NAT the
// two differ (RFC 3261 section 18.2.1, RFC 3581).
#include "support/rig/rig.h"
#include "support/scripted_relay.h"

namespace qnz::test {
namespace {

// Another loopback address, where nobody listens.
constexpr std::string_view ELSEWHERE = "127.0.0.9";

struct AnswerDestination : scenario {
    std::string via(const std::string& sent_by, std::string_view params) const {
        return format("SIP/2.0/UDP %s;branch=z9hG4bKnat%d%.*s", sent_by.c_str(), serial, SV_ARG(params));
    }

    // Sends OPTIONS with this top Via, and gives the answer that came back to the far end's socket.
    sip_text ask_with_via(const std::string& sent_by, std::string_view params) {
        ++serial;
        return far_end.ask("OPTIONS", "100", {{"Via: " + via(sent_by, params)}});
    }

    std::string source_port() const { return std::to_string(far_end.port()); }

    int serial = 0;
};

TEST_F(AnswerDestination, OptionsAreAnsweredWhereTheViaSaysAfterTheSourceIsNoted) {
    start_registered();
    const std::string elsewhere(ELSEWHERE);
    const std::string rport = ";rport=" + source_port();
    const struct {
        std::string sent_by, params;
        std::optional<std::string> answered;  // the parameters of the answer's Via; none for no answer
    } cases[] = {
        {elsewhere + ":" + source_port(), "", ";received=127.0.0.1"},
        {elsewhere + ":5999", ";rport", rport + ";received=127.0.0.1"},
        {elsewhere, ";rport", rport + ";received=127.0.0.1"},
        {"127.0.0.1:5999", ";rport", rport + ";received=127.0.0.1"},
        {far_end.address(), rport, rport},
        // Without rport the port of the Via holds.
        {"127.0.0.1:5999", "", std::nullopt},
        {elsewhere + ":5999", "", std::nullopt},
    };
    for (const auto& [sent_by, params, answered] : cases) {
        SCOPED_TRACE(sent_by + params);
        const sip_text answer = ask_with_via(sent_by, params);
        EXPECT_EQ(answer.status(), answered ? 200 : 0);
        if (answered) {
            EXPECT_EQ(answer.header("Via"), via(sent_by, *answered));
        }
    }
}

TEST_F(AnswerDestination, ACallFromBehindANatIsAnsweredAtItsSource) {
    start_registered();
    ++serial;
    const std::string sent_by = std::string(ELSEWHERE) + ":5999";
    call_leg caller = far_end.invite("100", {.headers = {"Via: " + via(sent_by, ";rport")}});
    const std::string noted = via(sent_by, ";rport=" + source_port() + ";received=127.0.0.1");
    EXPECT_EQ(caller.expect(180).header("Via"), noted);
    handset.expect("ci(200,Bob)", "rg1");
    handset.lift();
    const sip_text ok = caller.expect(200);
    EXPECT_EQ(ok.header("Via"), noted);
    advance(1s);
    EXPECT_GT(far_end.arrivals(ok).size(), 1u) << "the repetitions of the 200 come back there too";
    caller.ack();
    caller.hang_up();
}

struct AnswerDestinationThroughRelay : AnswerDestination {
    AnswerDestinationThroughRelay() {
        clock.add_peer([this] { return relay.serve(); });
    }

    scripted_relay relay;
};

TEST_F(AnswerDestinationThroughRelay, TheSourceIsThePeerThatTheRelayNames) {
    far_end.answers["REGISTER"] = 200;
    start({"--relay-server", endpoint_text(relay.address()), "--relay-user", "alice", "--relay-passwd",
           "secret"});
    relay.take_public_port(daemon().phone.sock);
    advance(5s);
    forget_texts();

    const sip_text answer = ask_with_via(std::string(ELSEWHERE) + ":5999", ";rport");
    EXPECT_EQ(answer.status(), 200);
    EXPECT_EQ(answer.header("Via"),
              via(std::string(ELSEWHERE) + ":5999", ";rport=" + source_port() + ";received=127.0.0.1"));
}

}  // namespace
}  // namespace qnz::test
