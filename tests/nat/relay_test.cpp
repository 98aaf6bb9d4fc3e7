#include "nat/relay.h"

#include <gmock/gmock.h>

#include "core/bytes.h"
#include "core/random.h"
#include "core/socket_io.h"
#include "support/hex.h"
#include "support/log_capture.h"
#include "support/loopback_socket.h"
#include "support/process/reserved_port.h"
#include "support/scripted_relay.h"
#include "support/test_clock.h"

namespace qnz::test {
namespace {

using testing::StartsWith;

const std::string KEEPALIVE = from_hex("db000001 00000000 0000");
const std::string KEEPALIVE_ANSWER = from_hex("db010001 00000000 0000");

std::string port_bytes(std::uint16_t port) {
    std::string bytes;
    put_be16(bytes, port);
    return bytes;
}

class Relay : public testing::Test {
protected:
    Relay() {
        clock.add_peer([this] { return server.serve(); });
        create();
    }
    ~Relay() override { random_use(nullptr); }

    void create(int type = SOCK_DGRAM) {
        client = relay_socket(AF_INET, type, 0);
        relay_setopt(*client, RELAY_OPT_SERVER, server.address());
        relay_setopt(*client, RELAY_OPT_USER, "alice");
        relay_setopt(*client, RELAY_OPT_PASSWORD, "secret");
    }

    // 0 or the error. The first keepalive's answer is read off the data socket.
    int bind(const sockaddr_in& address = make_sockaddr_in(INADDR_ANY, 0)) {
        if (relay_bind(*client, address) != 0) return relay_get_last_error(*client);
        if (server.answers_keepalives) receive();
        return 0;
    }

    // The payload, or the error in words.
    std::string receive() {
        server.serve();
        ssize_t size = relay_recvfrom(*client, gs_buffer, &sender);
        return size < 0 ? format("error %d", relay_get_last_error(*client))
                        : std::string(gs_buffer.data(), size);
    }

    void expect_round_trip(std::string_view ping_on_wire) {
        EXPECT_EQ(relay_sendto(*client, "ping", far_end.address()), 4);
        server.serve();
        EXPECT_EQ(server.datagrams.back(),
                  from_hex("00000001 7f000001") + port_bytes(far_end.port()).append(ping_on_wire));
        auto ping = far_end.receive();
        ASSERT_TRUE(ping);
        EXPECT_EQ(ping->data, "ping");
        far_end.send("pong", ping->from);
        EXPECT_EQ(receive(), "pong");
        EXPECT_TRUE(same_endpoint(sender, far_end.address()));
    }

    log_capture log;
    test_clock clock;
    scripted_relay server;
    loopback_socket far_end;
    std::unique_ptr<relay> client;
    sockaddr_in sender{};
};

TEST_F(Relay, AssociatesWithUserAndPassword) {
    ASSERT_EQ(bind(), 0);
    std::uint16_t port = port_of(local_address_of(relay_socket_no(*client)));
    EXPECT_EQ(server.control_bytes, from_hex("050102 01 05616c696365 06736563726574 05030001 00000000") +
                                        port_bytes(port) + KEEPALIVE);
    sockaddr_in advertised = relay_getsockname(*client).value();
    EXPECT_EQ(endpoint_text(advertised), format("127.0.0.2:%d", port));
    expect_round_trip("ping");

    server.take_public_port(relay_socket_no(*client));
    far_end.send("unasked", advertised);
    EXPECT_EQ(receive(), "unasked");
    EXPECT_FALSE(log.contains("secret"));
}

TEST_F(Relay, OwnMethodProvesThePasswordAndMasksPayloads) {
    static unsigned draws;
    draws = 0;
    // The first nonce drawn would mask nothing.
    const reserved_port free_port;
    random_use([]() -> std::uint32_t { return draws++ ? 0x1234a0c7 : 0x1234a000; });
    relay_setopt(*client, RELAY_OPT_ENCRYPT, 1);
    ASSERT_EQ(bind(make_sockaddr_in(INADDR_ANY, free_port.number())), 0);
    EXPECT_THAT(
        server.control_bytes,
        StartsWith(from_hex("0502db02 01 05616c696365 1234a0c7 e51683d4a54a0a206e0164fbaa5e1732 0503")));
    EXPECT_EQ(server.datagrams.front(), KEEPALIVE);
    expect_round_trip(from_hex("b7aea9a0"));
}

TEST_F(Relay, OtherMethodsLeavePayloadsUnmasked) {
    server.names_its_address = false;
    for (int method : {0, 2}) {
        create();
        relay_setopt(*client, RELAY_OPT_ENCRYPT, 1);
        server.method = method;
        ASSERT_EQ(bind(), 0);
        expect_round_trip("ping");
    }
}

TEST_F(Relay, SaysWhyItCouldNotBind) {
    const std::pair<std::function<void()>, int> cases[] = {
        {[&] { server.method = 0xFF; }, 13},
        {[&] { relay_setopt(*client, RELAY_OPT_PASSWORD, "wrong"); }, 13},
        {[&] { relay_setopt(*client, RELAY_OPT_USER, {}); }, 13},
        {[&] { relay_setopt(*client, RELAY_OPT_USER, std::string(256, 'a')); }, 13},
        {[&] { server.reply_code = 7; }, 7},
        {[&] { relay_setopt(*client, RELAY_OPT_SERVER, make_sockaddr_in(*parse_ipv4("127.0.0.3"), 1)); },
         ECONNREFUSED},
        {[&] { server.silent = true; }, 110},
    };
    const msec start = clock_now();
    for (auto& [spoil, error] : cases) {
        create();
        server.method.reset();
        spoil();
        EXPECT_EQ(bind(), error);
        EXPECT_EQ(relay_sendto(*client, "x", far_end.address()), -1);
        EXPECT_EQ(relay_get_last_error(*client), 25);
    }
    EXPECT_EQ(clock_now() - start, 20'000);
}

TEST_F(Relay, RefusesBadArgumentsBeforeSendingAnything) {
    EXPECT_EQ(relay_socket(AF_UNIX, SOCK_DGRAM, 0), nullptr);
    EXPECT_EQ(relay_setopt(*client, relay_opt(7), 1), -1);
    EXPECT_EQ(relay_setopt(*client, RELAY_OPT_SERVER, sockaddr_in{}), -1);
    EXPECT_EQ(bind(far_end.address()), 22);
    EXPECT_FALSE(relay_getsockname(*client));
    EXPECT_FALSE(server.serve());
}

TEST_F(Relay, TakesOnlySoundDatagramsFromTheRelay) {
    ASSERT_EQ(bind(), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"00000001 7f000001 13c4", ""},
        {"00000001 7f000001 13", "error 33"},
        {"000b0001 7f000001 13c4 78", "error 33"},
        {"00000101 7f000001 13c4 78", "error 33"},
        {"00000003 7f000001 13c4 78", "error 33"},
        {"05000001 7f000001 13c4 78", "error 33"},
        {"db000001 00000000 0000", "error 11"},
    };
    for (auto [datagram, result] : cases) {
        server.send_datagram_to_client(from_hex(datagram));
        EXPECT_EQ(receive(), result) << datagram;
    }
    server.serve();
    EXPECT_EQ(server.datagrams.back(), KEEPALIVE_ANSWER);

    far_end.send(from_hex("00000001 7f000001 13c4 78"), *relay_getsockname(*client));
    EXPECT_EQ(receive(), "error 11");
}

TEST_F(Relay, IsLostAfterSixKeepalivesWithoutAnswer) {
    server.answers_keepalives = false;
    ASSERT_EQ(bind(), 0);
    auto keepalives_until_lost = [&] {
        int sent = 0;
        while (sent < 20 && relay_keepalive(*client) == 0) ++sent;
        server.serve();
        return sent;
    };
    EXPECT_EQ(keepalives_until_lost(), 5) << "binding sent the first";

    far_end.send(KEEPALIVE_ANSWER, *relay_getsockname(*client));
    receive();
    EXPECT_EQ(keepalives_until_lost(), 0) << "a stranger's answer does not count";

    server.send_datagram_to_client(KEEPALIVE_ANSWER);
    receive();
    EXPECT_EQ(keepalives_until_lost(), 6);

    server.send_on_control(KEEPALIVE_ANSWER.substr(0, 3));
    EXPECT_EQ(keepalives_until_lost(), 0);
    server.send_on_control(KEEPALIVE_ANSWER.substr(3));
    EXPECT_EQ(keepalives_until_lost(), 6);
}

TEST_F(Relay, AnswersOnTheControlConnectionAndNoticesItsEnd) {
    ASSERT_EQ(bind(), 0);
    server.control_bytes.clear();
    server.send_on_control(KEEPALIVE);
    EXPECT_EQ(relay_keepalive(*client), 0);
    server.serve();
    EXPECT_EQ(server.control_bytes, KEEPALIVE_ANSWER + KEEPALIVE);

    server.close_control();
    EXPECT_EQ(relay_keepalive(*client), -1);
    EXPECT_EQ(relay_get_last_error(*client), 32);
}

TEST_F(Relay, StreamClientConnectsAndMasksItsBytes) {
    random_use([]() -> std::uint32_t { return 0x20; });
    create(SOCK_STREAM);
    relay_setopt(*client, RELAY_OPT_ENCRYPT, 1);
    ASSERT_EQ(relay_connect(*client, *parse_sockaddr_in("192.0.2.1")), 0);
    EXPECT_THAT(server.control_bytes, testing::EndsWith(from_hex("05010001 c0000201 13c4")));
    EXPECT_TRUE(same_endpoint(*relay_getsockname(*client), server.udp_endpoint()));

    server.control_bytes.clear();
    EXPECT_EQ(relay_send(*client, std::string(2500, 'a')), 2500);
    server.serve();
    EXPECT_EQ(server.control_bytes, std::string(2500, 'A'));
    server.send_on_control("B");
    EXPECT_EQ(relay_recv(*client, gs_buffer), 1);
    EXPECT_EQ(gs_buffer[0], 'b');

    server.close_control();
    relay_send(*client, "provokes the reset");
    EXPECT_EQ(relay_send(*client, "would raise SIGPIPE"), -1);
    EXPECT_EQ(relay_listen(*client), 0);
    EXPECT_EQ(relay_recv(*client, gs_buffer), -1);
    EXPECT_EQ(relay_get_last_error(*client), 25);
}

}  // namespace
}  // namespace qnz::test
