#include "core/text.h"
#include "media/formats.h"
#include "media/media_fixture.h"

namespace qnz::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using CallMedia = media_fixture;
using GatewayWatch = media_fixture;

std::string addresses_of(const channel_info* channel) {
    std::string text;
    for (const auto& address : channel->addr) text += address ? endpoint_text(*address) + " " : "- ";
    return text;
}

TEST_F(CallMedia, ChoosesTheCodecAndItsFramesPerPacket) {
    const std::pair<const char*, std::optional<media_fmt>> cases[] = {
        {"18 0\na=minptime:10\na=ptime:20\n", media_fmt{"g729", 18, 0, 8000, 10, 0, 2, 10}},
        {"9 8\na=ptime:20\n", media_fmt{"alaw", 8, 0, 8000, 8, 0, 20, 1}},
        {"4\na=ptime:10\n", media_fmt{"g7231", 4, 0, 8000, 24, 0, 1, 30}},
        {"3\na=ptime:30\n", media_fmt{"gsm", 3, 0, 8000, 33, 0, 2, 20}},
        {"96\na=rtpmap:96 g729/8000\n", media_fmt{"g729", 18, 0, 8000, 10, 0, 0, 10}},
        {"4\na=ptime:2147483647\n", media_fmt{"g7231", 4, 0, 8000, 24, 0, 65535, 30}},
        {"97 98\na=rtpmap:97 iLBC/8000\na=rtpmap:98\n", std::nullopt},
        {"t38\n", std::nullopt},
    };
    connect();
    for (const auto& [formats, expected] : cases) {
        const auto choice = choose_codec(*peer_sdp(format("m=audio 4000 RTP/AVP %s", formats)));
        EXPECT_EQ(choice ? std::optional(choice->fmt) : std::nullopt, expected) << formats;
    }
}

TEST_F(CallMedia, IsSetUpFromTheAnswerToOurOffer) {
    ph.server_addr = parse_sockaddr_in("127.0.0.5").value();
    call& c = open_call();
    EXPECT_EQ(addresses_of(gateway.channel(1)), "127.0.0.1:20000 127.0.0.1:20001 - 127.0.0.5:5060 ");
    c.local_sdp = line_create_sdp(ln);
    c.remote_sdp =
        peer_sdp("m=audio 4000 RTP/AVP 8 96\nc=IN IP4 127.0.0.7\na=rtpmap:96 telephone-event/8000\n");
    EXPECT_EQ(phone_set_channel_info(ph, c), 0);
    EXPECT_EQ(addresses_of(gateway.channel(1)),
              "127.0.0.1:20000 127.0.0.1:20001 127.0.0.7:4000 127.0.0.7:4001 ");
    EXPECT_EQ(phone_enable_media_conf(ph, c), 0);
    EXPECT_EQ(call_send_dtmf_event(c, '#'), 0);
    EXPECT_EQ(phone_close_channel(ph, c), 0);
    ln.call.reset();
    EXPECT_THAT(requests(),
                ElementsAre("1 set alaw/8 remote 127.0.0.7:4000", "1 set rfc2833/96", "1 enable off",
                            "1 enable conference", "1 dtmf #/101", "1 close channel", "1 close"));
}

TEST_F(CallMedia, GoesToTheLineThatWasAnsweredAlsoForACallThatIsNotCurrent) {
    open_call();
    const auto c = std::move(ln.call);
    c->remote_sdp = peer_sdp(
        "m=audio 2000 RTP/SAVP 8 97\na=rtpmap:97 telephone-event/8000\n"
        "m=audio 3000 RTP/AVP 9\n"
        "m=audio 4000 RTP/AVP 0 98 99\n"
        "a=rtpmap:98 telephone-event/48000\na=rtpmap:99 telephone-event/8000\n");
    EXPECT_EQ(phone_init_media(ph, *c, sdp_source::remote, channel_start::disabled), 0);
    EXPECT_THAT(requests(), ElementsAre("1 set ulaw/0 remote 127.0.0.9:4000", "1 set rfc2833/99"));
    c->local_sdp = call_create_local_sdp(*c, *c->remote_sdp);
    EXPECT_EQ(phone_init_media(ph, *c, sdp_source::local), 0);
    EXPECT_THAT(requests(),
                ElementsAre("1 set ulaw/0 remote 127.0.0.9:4000", "1 enable on", "1 set rfc2833/99"));
}

TEST_F(CallMedia, AnUnusableDescriptionSendsNothing) {
    gateway.info.devices[0].formats = {{"ulaw"}};
    call& c = open_call();
    c.local_sdp = line_create_sdp(ln);
    sdp_ptr descriptions[] = {nullptr, peer_sdp(""), peer_sdp("m=audio 4000 RTP/AVP 0\n", ""),
                              peer_sdp("m=audio 70000 RTP/AVP 0\n"), peer_sdp("m=audio 4000 RTP/AVP 8\n")};
    for (sdp_ptr& remote : descriptions) {
        c.remote_sdp = std::move(remote);
        EXPECT_EQ(phone_set_channel_info(ph, c), -1);
        EXPECT_EQ(phone_init_media(ph, c, sdp_source::remote), -1);
        EXPECT_EQ(phone_set_t38_channel_info(ph, c, 1), -1);
        EXPECT_EQ(phone_init_t38_media(ph, c, sdp_source::local, 1), -1);
    }
    EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(CallMedia, SwitchesToFaxWithThePeersParameters) {
    call& c = open_call();
    c.local_sdp = line_create_t38_sdp(ln);
    c.remote_sdp = peer_sdp(
        "m=audio 0 RTP/AVP 0\nm=image 4000 udptl t38\na=T38FaxVersion:2\n"
        "a=T38FaxFillBitRemoval:1\na=T38FaxRateManagement:localTCF\na=t38faxmaxbuffer:0x100\n"
        "a=T38FaxMaxDatagram:272\na=T38FaxMaxDatagram\na=T38FaxUdpEC:t38UDPFEC\n");
    ASSERT_EQ(phone_open_media(ph, c), 0);
    EXPECT_EQ(phone_set_t38_channel_info(ph, c, 1), 0);
    EXPECT_FALSE(c.i_t38);
    EXPECT_EQ(gateway.channel(2)->fmt, (media_fmt{"t38fax", 2, 1, 1, 256, 272, 1, 0}));
    EXPECT_EQ(addresses_of(gateway.channel(2)),
              "127.0.0.1:20000 127.0.0.1:20001 127.0.0.9:4000 127.0.0.9:4001 ");
    EXPECT_EQ(phone_init_t38_media(ph, c, sdp_source::local, 0), 0);
    EXPECT_THAT(requests(), ElementsAre("1 close", "2 open", "2 set t38fax/2 remote 127.0.0.9:4000",
                                        "2 set t38fax/0 remote 127.0.0.9:4000", "2 enable on"));
}

TEST_F(CallMedia, NamesTheCiphersInOrderAndOutlivesTheirRefusal) {
    call& c = open_call();
    c.vos_ref = 65;
    c.remote_sdp = peer_sdp("m=audio 4000 RTP/AVP 0\nk=W-KJmhdp\n");
    gi_fast_crypt = gi_vos_crypt = gi_r4x_crypt = gi_yiq_crypt = 1;
    phone_enable_media(ph, c);
    EXPECT_THAT(requests(),
                ElementsAre("1 attr crypt=W-KJmhdp", "1 attr callReferenceValue=65", "1 attr crypt=VOS2000",
                            "1 attr crypt=R4X", "1 attr crypt=YIQ", "1 enable on"));

    gi_vos_crypt = gi_r4x_crypt = gi_yiq_crypt = 0;
    c.remote_sdp = peer_sdp("m=audio 4000 RTP/AVP 0\nk=prompt\n");
    gateway.refuse(MG_SET_SESSION_ATTR);
    EXPECT_EQ(phone_enable_media(ph, c), 0);
    EXPECT_THAT(requests(), ElementsAre("1 attr crypt= refused", "1 enable on"));
}

TEST_F(CallMedia, AHostNameThatIsNotKnownYetStandsForTheProxyWithoutWaiting) {
    klist_push_back(ap.resolver.cache,
                    std::make_unique<lookup_item>(lookup_item{"known.test", htonl(0x7f000003)}));
    const auto resolved = [&](const char* name, const alias* account) {
        return ipv4_text(sdp_c_addr_resolver(ph, name, account, [](in_addr_t) {}));
    };
    acc.s_proxy = "127.0.0.4:5070";
    const msec began = clock.now();
    EXPECT_EQ(resolved("known.test", &acc), "127.0.0.3");
    EXPECT_EQ(resolved("0.0.0.0", &acc), "0.0.0.0");
    EXPECT_EQ(resolved("unknown.test", &acc), "127.0.0.4");
    EXPECT_EQ(resolved("unknown.test", nullptr), "0.0.0.0");
    EXPECT_EQ(clock.now(), began);
    EXPECT_EQ(ap.resolver.waits.count(), 2);
}

TEST_F(GatewayWatch, RetriesEverySecondUntilTheGatewayAnswers) {
    ln.mg_addr = gateway.listen("tcp:127.0.0.1:0").value();
    gateway.go_away();
    connect();
    gateway.come_back();
    gateway.refuse(MG_GET_INFO);
    pass(1000);
    EXPECT_FALSE(ln.mgcli || ln.mg_sock);
    gateway.come_back();
    pass(1000);
    pass(5000);
    EXPECT_THAT(requests(), ElementsAre("info refused", "info"));
    EXPECT_EQ(ln.codecs.audio.size(), 6u);
}

TEST_F(GatewayWatch, ACallFromBeforeARestartNeverTouchesALaterCallsSession) {
    open_call();
    auto earlier = std::move(ln.call);
    gateway.drop_connections();
    pass(999);
    EXPECT_EQ(earlier->mg_session.id(), -1);
    EXPECT_THAT(requests(), IsEmpty());
    pass(1);
    EXPECT_THAT(requests(), ElementsAre("info"));

    open_call();
    EXPECT_EQ(phone_disable_media(ph, *earlier), -1);
    earlier.reset();
    EXPECT_THAT(requests(), IsEmpty());
    EXPECT_EQ(gateway.open_sessions(), 1);
}

}  // namespace
}  // namespace qnz::test
