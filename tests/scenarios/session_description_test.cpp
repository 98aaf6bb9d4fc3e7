// What our session descriptions say over a call: the direction that mirrors the peer's offer, and one
// origin line whose version moves only when the description does.
#include "scenarios/services.h"

namespace qnz::test {
namespace {

struct origin_line {
    std::string id;
    unsigned long long version = 0;
    std::string address;
};

origin_line origin_of(const std::string& body) {
    const size_t start = body.find("o=");
    EXPECT_NE(start, std::string::npos) << body;
    const std::string line = body.substr(start, body.find("\r\n", start) - start);
    char id[64] = {}, address[64] = {};
    unsigned long long version = 0;
    EXPECT_EQ(std::sscanf(line.c_str(), "o=%*s %63s %llu IN IP4 %63s", id, &version, address), 3) << line;
    return {id, version, address};
}

std::string with_session_attribute(std::string sdp, const std::string& attribute) {
    sdp.insert(sdp.find("m="), attribute);
    return sdp;
}

struct SessionDescription : service_scenario {
    SessionDescription() { start_registered(); }
};

TEST_F(SessionDescription, AnAnswerMirrorsTheOfferedDirection) {
    auto bob = connect_incoming();
    const std::pair<std::string, std::string> cases[] = {
        {audio_sdp() + "a=sendonly\r\n", "a=recvonly\r\n"},
        {audio_sdp() + "a=recvonly\r\n", "a=sendonly\r\n"},
        {audio_sdp() + "a=inactive\r\n", "a=inactive\r\n"},
        // The media line's own attribute, else the session's.
        {with_session_attribute(audio_sdp() + "a=sendonly\r\n", "a=recvonly\r\n"), "a=recvonly\r\n"},
        {with_session_attribute(audio_sdp(), "a=sendonly\r\n"), "a=recvonly\r\n"},
    };
    for (const auto& [offer, direction] : cases) {
        const std::string answer = bob.renegotiate(offer).body;
        EXPECT_THAT(answer, HasSubstr(direction)) << offer;
        EXPECT_THAT(answer, Not(HasSubstr("c=IN IP4 0.0.0.0"))) << offer;
    }

    for (const std::string& offer : {audio_sdp(), audio_sdp() + "a=sendrecv\r\n"}) {
        const std::string answer = bob.renegotiate(offer).body;
        for (const char* direction : {"a=sendonly", "a=recvonly", "a=inactive", "a=sendrecv"}) {
            EXPECT_THAT(answer, Not(HasSubstr(direction))) << offer;
        }
    }
}

TEST_F(SessionDescription, OurHoldHasTheLastWordWhileItLasts) {
    auto bob = connect_incoming();
    handset.send(":hold");
    accept_hold(bob);
    EXPECT_THAT(bob.renegotiate(hold_sdp()).body, HasSubstr("a=inactive\r\n"));
}

// The line takes an offer at a real address for the call taken back, so the answer says what the line does.
TEST_F(SessionDescription, AnOfferThatEndsOurHoldIsAnsweredAsEver) {
    auto bob = connect_incoming();
    handset.send(":hold");
    accept_hold(bob);
    EXPECT_THAT(bob.renegotiate(audio_sdp() + "a=sendonly\r\n").body, HasSubstr("a=recvonly\r\n"));
}

// Our hold and retrieve offers start from the description that we sent last, which may carry a direction.
TEST_F(SessionDescription, OurHoldAndRetrieveSayOneDirection) {
    const auto directions_in = [](const std::string& body) {
        std::vector<std::string> found;
        for (const char* direction : {"a=sendonly", "a=recvonly", "a=inactive", "a=sendrecv"}) {
            if (body.find(direction) != std::string::npos) found.emplace_back(direction);
        }
        return found;
    };
    auto bob = connect_incoming();
    EXPECT_THAT(bob.renegotiate(audio_sdp() + "a=sendonly\r\n").body, HasSubstr("a=recvonly\r\n"));

    // A line that only received goes inactive when we hold it too (RFC 3264 section 8.4).
    handset.send(":hold");
    EXPECT_THAT(directions_in(bob.accept("INVITE").body), ElementsAre("a=inactive"));
    handset.send(":hold");
    EXPECT_THAT(directions_in(bob.accept("INVITE").body), ElementsAre("a=sendrecv"));
}

TEST_F(SessionDescription, AFirstOfferToListenOnlyIsAnsweredWithListening) {
    auto bob = far_end.invite("100", {.body = audio_sdp() + "a=sendonly\r\n"});
    bob.expect(180);
    handset.lift();
    EXPECT_THAT(bob.expect(200).body, HasSubstr("a=recvonly\r\n"));
    bob.ack();
}

TEST_F(SessionDescription, KeepsOneOriginAndCountsOnlyChanges) {
    auto bob = far_end.invite("100", {.body = audio_sdp()});
    bob.expect(180);
    advance(700ms);
    handset.lift();
    const origin_line first = origin_of(bob.expect(200).body);
    bob.ack();
    EXPECT_EQ(first.address, "127.0.0.1");

    const auto next_origin = [&](const std::string& body, unsigned long long step) {
        const origin_line origin = origin_of(body);
        EXPECT_EQ(origin.id, first.id);
        EXPECT_EQ(origin.address, first.address);
        EXPECT_EQ(origin.version, first.version + step);
    };
    advance(3500ms);
    next_origin(bob.renegotiate(audio_sdp()).body, 0);
    next_origin(bob.renegotiate(audio_sdp() + "a=sendonly\r\n").body, 1);
    next_origin(bob.renegotiate(audio_sdp() + "a=sendonly\r\n").body, 1);
    next_origin(bob.renegotiate(audio_sdp()).body, 2);
    advance(2s);

    handset.send(":hold");
    next_origin(bob.accept("INVITE").body, 3);
    handset.send(":hold");
    next_origin(bob.accept("INVITE").body, 4);
    next_origin(bob.renegotiate(audio_sdp()).body, 5);
}

}  // namespace
}  // namespace qnz::test
