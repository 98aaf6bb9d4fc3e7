#include "mg/mgcli.h"

#include <gmock/gmock.h>
#include <sys/un.h>

#include "core/socket_io.h"
#include "mg/codec_preference.h"
#include "mgsim/gateway.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

namespace qnz::test {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;

channel_info audio_channel(std::uint32_t id, std::optional<media_fmt> fmt = {}) {
    channel_info channel{id, 1, 3, {}, fmt};
    channel.addr[MG_REMOTE_RTP] = make_sockaddr_in(htonl(INADDR_LOOPBACK), 4000);
    return channel;
}

std::string endpoint_of(std::string_view text) {
    const auto address = mgcli_parse_address(text);
    if (!address) return "none";
    if (address->storage.ss_family == AF_INET) return endpoint_text(address->ipv4());
    return "path "s + reinterpret_cast<const sockaddr_un*>(address->get())->sun_path;
}

TEST(GatewayAddress, Forms) {
    const std::pair<const char*, const char*> cases[] = {
        {"unix:/tmp/mg0", "path /tmp/mg0"},
        {"unix:mg0", "path mg0"},
        {"/tmp/mg0", "path /tmp/mg0"},
        {"tcp:192.168.1.2", "192.168.1.2:6221"},
        {"192.168.010.2:7000", "192.168.10.2:7000"},
        {"10.0.0.1:65537", "10.0.0.1:1"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(endpoint_of(text), expected);
    for (const char* text :
         {"", "mg0", "192.168.1.256", "10.1", "1..2.3", "1.2.3.4x", "1.2.3.4.5", "tcp:/tmp/mg0"}) {
        EXPECT_EQ(endpoint_of(text), "none") << text;
    }
}

// The stand-in shares the client's encoders, so here the frames are checked without it.
TEST(GatewayWire, RequestsAreFramedAsDocumented) {
    test_clock clock;
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const unique_fd far_end(pair[1]);
    mgcli client;
    client.sessions[0] = std::make_unique<mg_session>(mg_session{unique_fd(pair[0])});
    const auto reply_with = [&](std::string_view bytes) { send_datagram(far_end.get(), bytes, {}); };
    const auto sent = [&] {
        char buffer[300];
        return std::string(buffer, std::max<ssize_t>(recv_datagram(far_end.get(), buffer), 0));
    };
    const std::string channel = "\x07\0\0\0\x01\0\0\0\x03"s + std::string(24, '\0');

    reply_with("\x22\0\x04"s + channel);
    EXPECT_EQ(mgcli_open_channel(client, 0, {7, 1, 3}), 7);
    EXPECT_EQ(sent(), "\x22\0\x03"s + channel);

    reply_with("\x26\0\x06...."s + channel);
    EXPECT_EQ(mgcli_set_channel_info(client, 0, 7, {7, 1, 3}), 0);
    EXPECT_EQ(sent(), "\x26\0\x05\x07\0\0\0"s + channel);

    reply_with(
        "\x01\0\x08"
        "\x01\0\x0e"
        "\x01\0\x10"
        "\x01\0\x0a"s);
    EXPECT_EQ(mgcli_set_channel_enable(client, 0, 7, MG_CHANNEL_CONFERENCE), 0);
    EXPECT_EQ(sent(), "\x06\0\x07\x07\0\0\0\x02"s);
    EXPECT_EQ(mgcli_send_event(client, {MG_EVENT_DTMF, 0, 7, "\x65#"}), 0);
    EXPECT_EQ(sent(), "\x0a\0\x0d\x06\x07\0\0\0\x02\0\x65#"s);
    EXPECT_EQ(mgcli_set_session_attr(client, 0, "crypt", "R4X"), 0);
    EXPECT_EQ(sent(),
              "\x0b\0\x0f\x05"
              "crypt"
              "\x03R4X"s);
    EXPECT_EQ(mgcli_close_channel(client, 0, 7), 0);
    EXPECT_EQ(sent(), "\x05\0\x09\x07\0\0\0"s);
}

class GatewayClient : public testing::TestWithParam<std::string_view> {
protected:
    void SetUp() override {
        clock.add_peer([this] { return gateway.serve(); });
        address = gateway.listen(GetParam() == "tcp" ? "tcp:127.0.0.1:0" : folder.path("mg")).value();
        client = create_mgcli(address);
        ASSERT_TRUE(client);
        ASSERT_EQ(create_session(), 0);
        ASSERT_EQ(open(1), 1);
        ASSERT_THAT(requests(), ElementsAre("info", "1 open"));
    }

    std::vector<std::string> requests() {
        gateway.serve();
        return gateway.take_requests();
    }
    int create_session() { return mg_create_session(client.get(), 0); }
    int open(std::uint32_t id) { return mg_open_channel(client.get(), 0, audio_channel(id)); }
    int set_ulaw() { return mg_set_channel_info(client.get(), 0, 1, audio_channel(1, mg_codec_table[0])); }
    int enable() { return mg_set_channel_enable(client.get(), 0, 1, MG_CHANNEL_ON); }
    const channel_info& stored() { return *mg_get_channel_info(client.get(), 0, 1); }

    std::vector<std::uint32_t> channel_ids() {
        std::vector<std::uint32_t> ids;
        for (const auto& channel : mgcli_get_session_info(*client, 0)->channels)
            ids.push_back(channel.channel_id);
        return ids;
    }

    log_capture log;
    test_clock clock;
    temp_dir folder;
    mgsim::gateway gateway;
    std::string address;
    std::unique_ptr<mgcli> client;
};

INSTANTIATE_TEST_SUITE_P(Over, GatewayClient, testing::Values("unix", "tcp"),
                         [](const auto& test) { return std::string(test.param); });

TEST_P(GatewayClient, CarriesACallAndStoresWhatTheGatewayReports) {
    EXPECT_EQ(mg_set_session_attr(client.get(), 0, "crypt", ""), 0);
    EXPECT_EQ(set_ulaw(), 0);
    EXPECT_EQ(endpoint_text(stored().addr[MG_LOCAL_RTP].value()), "127.0.0.1:20000");
    EXPECT_EQ(stored().fmt, mg_codec_table[0]);
    EXPECT_EQ(enable(), 0);
    EXPECT_EQ(mg_send_event(client.get(), {MG_EVENT_DTMF, 0, 1, {101, '5'}}), 0);
    EXPECT_EQ(gateway.open_sessions(), 1);
    client.reset();
    EXPECT_THAT(requests(), ElementsAre("1 attr crypt=", "1 set ulaw/0 remote 127.0.0.1:4000", "1 enable on",
                                        "1 dtmf 5/101", "1 close"));
    EXPECT_EQ(gateway.open_sessions(), 0);
}

TEST_P(GatewayClient, HoldsSixteenSessionsAndReusesTheLowestFreeId) {
    for (int id = 1; id < 16; ++id) ASSERT_EQ(create_session(), id);
    EXPECT_EQ(create_session(), -1);
    for (int id : {9, 4}) EXPECT_EQ(mg_close_session(client.get(), id), 0);
    for (int id : {4, -1, 16}) EXPECT_EQ(mg_close_session(client.get(), id), -1);
    EXPECT_EQ(create_session(), 4);
}

TEST_P(GatewayClient, HoldsSixteenChannelsInTheOrderOfOpening) {
    open(2);
    open(3);
    EXPECT_EQ(mg_close_channel(client.get(), 0, 2), 0);
    EXPECT_THAT(channel_ids(), ElementsAre(1, 3));
    for (int id = 4; id < 18; ++id) ASSERT_EQ(open(id), id);
    EXPECT_EQ(open(18), -1);
}

TEST_P(GatewayClient, SendsNothingThatCannotSucceed) {
    EXPECT_EQ(mg_close_channel(client.get(), 0, 2), -1);
    EXPECT_EQ(mg_set_channel_info(client.get(), 0, 2, audio_channel(2)), -1);
    EXPECT_EQ(mg_set_channel_info(client.get(), 0, 1, audio_channel(1, media_fmt{})), -1);
    EXPECT_EQ(mg_set_channel_enable(client.get(), -1, 1, MG_CHANNEL_ON), -1);
    EXPECT_EQ(mg_send_event(client.get(), {1, 0, 1, std::string(249, 'x')}), -1);
    EXPECT_EQ(mg_set_session_attr(client.get(), 0, "n", std::string(253, 'x')), -1);
    EXPECT_THAT(requests(), IsEmpty());
    EXPECT_EQ(mg_send_event(client.get(), {1, 0, 1, std::string(248, 'x')}), 0);
    EXPECT_EQ(mg_set_session_attr(client.get(), 0, "n", std::string(252, 'x')), 0);
}

TEST_P(GatewayClient, ReadsALongInformationReplyWhole) {
    gateway.info.devices = {{MG_DEVICE_VIDEO, "first", std::vector(20, mg_codec_table[0])},
                            {MG_DEVICE_AUDIO, "second", {mg_codec_table[6]}}};
    client = create_mgcli(address);
    ASSERT_TRUE(client);
    const auto& devices = mg_getinfo(client.get())->devices;
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].formats.size(), 16u);
    EXPECT_THAT(devices[1].formats, ElementsAre(mg_codec_table[6]));
}

TEST_P(GatewayClient, ARefusalChangesNothing) {
    for (auto request : {MG_GET_INFO, MG_OPEN_CHANNEL, MG_CLOSE_CHANNEL}) gateway.refuse(request);
    EXPECT_FALSE(create_mgcli(address));
    EXPECT_TRUE(log.contains("request refused\n"));
    EXPECT_EQ(open(2), -1);
    EXPECT_EQ(mg_close_channel(client.get(), 0, 1), -1);
    EXPECT_THAT(channel_ids(), ElementsAre(1));
    EXPECT_EQ(enable(), 0);
    EXPECT_THAT(requests(),
                ElementsAre("info refused", "1 open refused", "1 close channel refused", "1 enable on"));
}

TEST_P(GatewayClient, AReplyOfTheWrongSizeChangesNothingAndTheNextIsReadInStep) {
    std::uint32_t id = 2;
    for (size_t size : {0, 1, 3, 20, 60, 257, 5000}) {
        gateway.tamper = [size](std::string& reply) { reply.resize(size); };
        EXPECT_EQ(set_ulaw(), -1) << size;
        EXPECT_EQ(open(id++), -1) << size;
    }
    EXPECT_FALSE(stored().fmt);
    EXPECT_THAT(channel_ids(), ElementsAre(1));
    gateway.tamper = nullptr;
    EXPECT_EQ(set_ulaw(), 0);
}

TEST_P(GatewayClient, GivesUpOnSilenceAndNeverTakesTheLateReply) {
    gateway.stall();
    const msec start = clock.now();
    EXPECT_EQ(enable(), -1);
    EXPECT_EQ(clock.now() - start, 2000);
    EXPECT_FALSE(create_mgcli(address));

    gateway.come_back();
    gateway.serve();
    EXPECT_EQ(enable(), -1);
    EXPECT_EQ(create_session(), 1);
    EXPECT_EQ(mg_close_session(client.get(), 0), 0);
}

TEST_P(GatewayClient, OutlivesAGatewayThatDisappears) {
    gateway.go_away();
    EXPECT_EQ(enable(), -1);
    EXPECT_EQ(set_ulaw(), -1);
    EXPECT_EQ(create_session(), -1);
    EXPECT_FALSE(create_mgcli(address));
    ASSERT_EQ(gateway.come_back(), 0);
    EXPECT_TRUE(create_mgcli(address));
}

}  // namespace
}  // namespace qnz::test
