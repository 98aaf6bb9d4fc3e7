// All that a relay server says: the handshake and later messages on the control connection, then datagrams.
#include <fuzzer/FuzzedDataProvider.h>

#include "core/socket_io.h"
#include "fuzzer.h"
#include "nat/relay.h"
#include "support/loopback_socket.h"
#include "support/test_clock.h"

namespace qnz::test {
namespace {

unique_fd listen_on_loopback() {
    // Without blocking, accept returns at once when no connection is waiting.
    unique_fd fd(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    const sock_address local = make_sockaddr_in(htonl(INADDR_LOOPBACK), 0);
    // Or the ended connections would use up the ports.
    const linger reset_on_close{.l_onoff = 1, .l_linger = 0};
    setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &reset_on_close, sizeof reset_on_close);
    EXPECT_EQ(bind(fd.get(), local.get(), local.len), 0);
    EXPECT_EQ(listen(fd.get(), 1), 0);
    return fd;
}

void exchange_datagrams(relay& client, FuzzedDataProvider& script) {
    // One socket serves all inputs of the run.
    static const loopback_socket server;
    client.udp_peer = server.address();
    const auto port = port_of(local_address_of(relay_socket_no(client)));
    // Each round uses up at least one byte of the script, so the loop ends even if the keepalive
    // goes on succeeding.
    while (script.remaining_bytes() > 0 && relay_keepalive(client) == 0) {
        server.send(script.ConsumeRandomLengthString(), make_sockaddr_in(htonl(INADDR_LOOPBACK), port));
        // The size is from 0 to 255, so a datagram may find a buffer that is too short or empty.
        // The result must still fit it.
        std::vector<char> buffer(script.ConsumeIntegral<std::uint8_t>());
        EXPECT_LE(relay_recvfrom(client, buffer), std::ssize(buffer));
    }
}

}  // namespace

void fuzz(std::string_view input) {
    // Kept across inputs, so that each one does not need a new listening port.
    static const unique_fd listener = listen_on_loopback();
    FuzzedDataProvider script(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    const auto client = relay_socket(AF_INET, SOCK_DGRAM, 0);
    relay_setopt(*client, RELAY_OPT_SERVER, local_address_of(listener.get()));
    relay_setopt(*client, RELAY_OPT_USER, "alice");
    relay_setopt(*client, RELAY_OPT_PASSWORD, "secret");
    relay_setopt(*client, RELAY_OPT_ENCRYPT, script.ConsumeIntegralInRange(0, 1));

    // Declared outside the lambda to keep the connection open while datagrams are exchanged.
    unique_fd control;
    test_clock clock;
    clock.add_peer([&] {
        // The server speaks once: after a connection is accepted, further calls report that
        // nothing was done.
        if (control) return false;
        control.reset(accept(listener.get(), nullptr, nullptr));
        return control && send_all_by(control.get(), script.ConsumeRandomLengthString(), 0) == 0;
    });
    // Datagrams follow only if the bind succeeds, and they are made from the bytes that the
    // handshake left over.
    if (relay_bind(*client, make_sockaddr_in(INADDR_ANY, 0)) == 0) exchange_datagrams(*client, script);
}

}  // namespace qnz::test
