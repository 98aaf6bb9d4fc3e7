// Keepalives, the texts that the handset sends, and the way that requests take.
#include "scenarios/account_scenario.h"
#include "support/name_server.h"

namespace qnz::test {
namespace {

using testing::IsEmpty;
using testing::SizeIs;

const std::string CRLF_KEEPALIVE("\r\n\0", 3);

struct Keepalive : account_scenario {};

TEST_F(Keepalive, GoesToEveryServerInEachSilentPeriod) {
    sip_peer& backup = add_peer();
    add_account(1, "110", backup);
    store["SIP_KEEPALIVE_INTERVAL"] = "20";
    start_registered();
    advance(60s);
    EXPECT_THAT(far_end.other_datagrams, ElementsAre(CRLF_KEEPALIVE, CRLF_KEEPALIVE, CRLF_KEEPALIVE));
    EXPECT_EQ(backup.other_datagrams, far_end.other_datagrams);
}

TEST_F(Keepalive, IsNotNeededWhileThereIsTraffic) {
    store["SIP_CONTACT0_EXPIRED"] = "10";
    start_registered();
    advance(60s);
    EXPECT_THAT(far_end.other_datagrams, IsEmpty());
}

TEST_F(Keepalive, CanBeSwitchedOff) {
    start_registered({"--noalive"});
    advance(60s);
    EXPECT_THAT(far_end.other_datagrams, IsEmpty());
}

TEST_F(Keepalive, IsAnOptionsRequestForEachNumberOnceRegistered) {
    add_number(2, "101");
    const sip_text registration = first_register({"--reg-mode=2"});
    advance(2s);
    far_end.reply(registration, 200);
    far_end.reply(far_end.expect("REGISTER"), 200);
    handset.forget();

    const sip_text options = expect_after(4s, "OPTIONS");
    EXPECT_THAT(
        form_of(options),
        ElementsAre("OPTIONS sip:100@SERVER SIP/2.0", "Via: SIP/2.0/UDP DAEMON;branch=z9hG4bKN",
                    R"(From: "Alice" <sip:100@127.0.0.1>;tag=N)", R"(To: "Alice" <sip:100@127.0.0.1>)",
                    "Call-ID: N@127.0.0.1", "CSeq: 3 OPTIONS", "Contact: <sip:100@DAEMON>",
                    "Max-Forwards: 30", "User-Agent: QNZ SIP", "Content-Length: 0"));
    EXPECT_EQ(far_end.expect("OPTIONS").uri(), "sip:101@" + far_end.address());

    // Neither a refusal nor silence has any effect.
    far_end.reply(options, 503);
    expect_after(90s, "OPTIONS");
    handset.expect_nothing();
}

TEST_F(Keepalive, AsksTheServerItselfInALinkTest) {
    start_registered({"--reg-mode=2", "--link-test"});
    EXPECT_EQ(far_end.expect("OPTIONS").uri(), "sip:" + far_end.address());
}

struct HandsetText : account_scenario {
    HandsetText() { store["SIP_CONTACT0_HOME_DOMAIN"] = "home.test"; }
};

TEST_F(HandsetText, IsSentAsAMessage) {
    start_registered();
    handset.send("MSG 200\n100% two\nlines");
    const sip_text message = far_end.expect("MESSAGE");
    EXPECT_THAT(form_of(message),
                ElementsAre("MESSAGE sip:200@SERVER SIP/2.0", "Via: SIP/2.0/UDP DAEMON;branch=z9hG4bKN",
                            R"(From: "Alice" <sip:100@home.test>;tag=N)", "To: <sip:200@home.test>",
                            "Call-ID: N@127.0.0.1", "CSeq: 3 MESSAGE", "Contact: <sip:100@DAEMON>",
                            "Max-Forwards: 30", "User-Agent: QNZ SIP", "Content-Type: text/plain",
                            "Content-Length:    14"));
    EXPECT_EQ(message.body, "100% two\nlines");

    handset.send("MSG #2200\n" + std::string(2000, 'x'));
    const sip_text cut = far_end.expect("MESSAGE");
    EXPECT_EQ(cut.uri(), message.uri());
    EXPECT_EQ(cut.body, std::string(1023, 'x'));
    handset.expect_nothing();
}

TEST_F(HandsetText, IsConfirmedAsReadByANotify) {
    start_registered();
    handset.send("NTF 200 abc");
    const sip_text notify = far_end.expect("NOTIFY");
    EXPECT_THAT(
        form_of(notify),
        ElementsAre("NOTIFY sip:200@SERVER SIP/2.0", "Via: SIP/2.0/UDP DAEMON;branch=z9hG4bKN",
                    R"(From: "Alice" <sip:100@home.test>;tag=N)", R"(To: "Alice" <sip:100@home.test>)",
                    "Call-ID: N@127.0.0.1", "CSeq: 3 NOTIFY", "Contact: <sip:100@DAEMON>", "Max-Forwards: 30",
                    "User-Agent: QNZ SIP", "Event: message-status",
                    "Content-Type: application/simple-message-status", "Content-Length:    35"));
    EXPECT_EQ(notify.body, "Messages-Read: yes\r\nMessage-ID: abc");

    handset.send("NTF 200 " + std::string(100, 'x'));
    EXPECT_THAT(far_end.expect("NOTIFY").body, SizeIs(79));
}

TEST_F(HandsetText, IsDroppedWithoutARegistrationOrASeparator) {
    const sip_text registration = first_register();
    for (const char* command : {"MSG 200\nhello", "NTF 200 42"}) handset.send(command);
    far_end.reply(registration, 200);
    for (const char* command : {"MSG", "MSG 200", "NTF", "NTF 200"}) handset.send(command);
    far_end.expect_nothing();
}

struct Routing : account_scenario {
    sip_peer& proxy = add_peer();
};

TEST_F(Routing, SendsEverythingButKeepalivesThroughTheOutboundProxy) {
    store["SIP_CONTACT0_OUTBOUND_PROXY"] = proxy.address();
    store["SIP_MWI"] = "1";
    start({"--reg-mode=2"});
    const auto expect_routed = [&](const located_text& method) {
        const sip_text request = proxy.expect(method);
        EXPECT_THAT(request.headers("Route"), ElementsAre("<sip:" + proxy.address() + ";lr>"))
            << method.value;
        EXPECT_THAT(request.uri(), testing::EndsWith(far_end.address())) << method.value;
        return request;
    };
    proxy.reply(expect_routed("REGISTER"), 200);
    handset.send("MSG 200\nhello");
    handset.send("NTF 200 42");
    advance(2s);
    proxy.reply(expect_routed("SUBSCRIBE"), 407, {{R"(Proxy-Authenticate: Digest realm="home", nonce="n")"}});
    for (const char* method : {"MESSAGE", "NOTIFY", "OPTIONS", "SUBSCRIBE"})
        proxy.reply(expect_routed(method), 200);

    advance(20s);
    far_end.expect_nothing();
    EXPECT_THAT(far_end.other_datagrams, ElementsAre(CRLF_KEEPALIVE));
    EXPECT_THAT(proxy.other_datagrams, IsEmpty());
}

TEST_F(Routing, CanKeepTheRouteOutOfTheText) {
    store["SIP_CONTACT0_OUTBOUND_PROXY"] = proxy.address();
    start({"-r", "1"});
    const sip_text request = proxy.expect("REGISTER");
    EXPECT_THAT(request.headers("Route"), IsEmpty());
    advance(2s);
    EXPECT_THAT(proxy.arrivals(request), SizeIs(3));
}

TEST_F(Routing, RewritesForAStrictRouterOnceAndRepeatsTheSameDatagram) {
    start_registered();
    const std::string router = "sip:" + proxy.address();
    connect_incoming({.headers = {"Record-Route: <" + router + ">, <sip:127.0.0.1:9;lr>"}});
    handset.hang_up();
    const sip_text bye = proxy.expect("BYE");
    EXPECT_EQ(bye.uri(), router);
    EXPECT_THAT(bye.headers("Route"),
                ElementsAre("<sip:127.0.0.1:9;lr>", "<sip:far@" + far_end.address() + ">"));
    advance(2s);
    EXPECT_THAT(proxy.arrivals(bye), ElementsAre(0, 500, 1500));
}

struct NamedServer : account_scenario {
    NamedServer() {
        resolv_conf = name_server::RESOLV_CONF;
        name_server_port = names.port();
        clock.add_peer([this] { return names.serve(); });
        names.hosts["sip.test"] = "127.0.0.1";
        store["SIP_CONTACT0_SERVER"] = server;
    }

    name_server names;
    const std::string server = "sip.test:" + std::to_string(far_end.port());
};

TEST_F(NamedServer, KeepsItsNameInTheRequestAndGetsTheKeepalives) {
    challenge(first_register());
    const sip_text request = far_end.expect("REGISTER");
    EXPECT_EQ(request.uri(), "sip:" + server);
    EXPECT_EQ(request.uri_in("To"), "sip:100@sip.test");
    EXPECT_THAT(request.header("Authorization"), HasSubstr(digest("100", "n1", "REGISTER:sip:" + server)));
    far_end.reply(request, 200);
    advance(10s);
    EXPECT_THAT(far_end.other_datagrams, ElementsAre(CRLF_KEEPALIVE));
}

TEST_F(NamedServer, IsReachedThroughAProxyWhoseNameResolvesOnlyLater) {
    sip_peer& proxy = add_peer();
    store["SIP_CONTACT0_OUTBOUND_PROXY"] = "proxy.test:" + std::to_string(proxy.port());
    start();
    advance(1min);
    proxy.expect_nothing();

    names.hosts["proxy.test"] = "127.0.0.1";
    proxy.answers["REGISTER"] = 200;
    advance(1min);
    handset.expect("SVRD0");
}

}  // namespace
}  // namespace qnz::test
