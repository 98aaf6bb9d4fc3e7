// A peer's description may give its media a host name. Looking it up never holds the daemon up.
#include "support/name_server.h"
#include "support/rig/rig.h"

namespace qnz::test {

namespace {

struct NamedMedia : scenario {
    NamedMedia() {
        resolv_conf = name_server::RESOLV_CONF;
        name_server_port = names.port();
        clock.add_peer([this] { return names.serve(); });
    }

    // A call from the far end, answered at once, whose media is at `host`.
    call_leg answered_call(std::string_view host = "media.example") {
        auto caller = far_end.invite("100", {.body = audio_sdp(4000, host)});
        caller.expect(180);
        const msec asked = clock.now();
        handset.lift();
        EXPECT_EQ(caller.expect(200).time, asked);
        caller.ack();
        return caller;
    }

    // The name server's late answer to the last query.
    void answer(std::string_view address) {
        ASSERT_FALSE(names.queries.empty());
        const dns_query& query = names.queries.back();
        names.socket.send(dns_answer(query, address), query.from);
        settle();
    }

    name_server names;
};

TEST_F(NamedMedia, TheChannelHasTheProxyUntilTheNameServerAnswers) {
    start_registered();
    answered_call();
    // The account's proxy is the far end.
    gateway.expect_exactly("1 open", "1 set ulaw/0 remote 127.0.0.1:4000", "1 enable on",
                           "1 set rfc2833/101");

    answer("192.0.2.7");
    gateway.expect_exactly("1 set remote 192.0.2.7:4000");
    EXPECT_EQ(endpoint_text(*gateway.channel(1)->addr[MG_REMOTE_RTCP]), "192.0.2.7:4001");

    // From now on the name is known.
    handset.hang_up();
    answered_call();
    gateway.expect("2 set ulaw/0 remote 192.0.2.7:4000");
    EXPECT_EQ(names.queries.size(), 1u);
}

TEST_F(NamedMedia, ALateAnswerLeavesACallThatEndedOrMovedElsewhere) {
    start_registered();
    for (const auto& [host, ended] : {std::pair{"moved.example", false}, {"gone.example", true}}) {
        SCOPED_TRACE(host);
        auto caller = answered_call(host);
        if (ended) {
            caller.hang_up();
        } else {
            caller.renegotiate(audio_sdp(4002, "127.0.0.8"));
            gateway.expect("1 set ulaw/0 remote 127.0.0.8:4002");
        }
        gateway.forget();
        answer("192.0.2.7");
        gateway.expect_nothing();
        handset.hang_up();
        if (!ended) caller.accept("BYE");
        forget_texts();
    }
}

}  // namespace
}  // namespace qnz::test
