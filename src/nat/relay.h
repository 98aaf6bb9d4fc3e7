// The relay client: SOCKS5 (RFC 1928, RFC 1929) with one more authentication method and with keepalives.
// An operation that fails gives -1 and leaves the reason in last_error.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/address.h"
#include "core/unique_fd.h"

namespace qnz {

enum relay_cmd { RELAY_CMD_CONNECT = 1, RELAY_CMD_BIND = 2, RELAY_CMD_UDP_ASSOCIATE = 3 };
enum relay_state { RELAY_STATE_NEW = 0, RELAY_STATE_ESTABLISHED = 4 };

enum relay_opt : int {
    RELAY_OPT_TIMEOUT = 1,   // seconds; below 1 the exchange has no time limit
    RELAY_OPT_SPARE = 2,     // a number without effect
    RELAY_OPT_SERVER = 3,    // an address
    RELAY_OPT_USER = 4,      // a text, or nothing to clear it
    RELAY_OPT_PASSWORD = 5,  // likewise
    RELAY_OPT_ENCRYPT = 6,   // a flag
};
using relay_opt_value = std::variant<std::monostate, int, sockaddr_in, std::string>;

// Besides these, last_error holds the system's error numbers and the REP code of a refused request.
enum relay_error {
    RELAY_ERR_AGAIN = 11,  // the datagram was not for the caller
    RELAY_ERR_DENIED = 13,
    RELAY_ERR_INVALID = 22,
    RELAY_ERR_STATE = 25,
    RELAY_ERR_CLOSED = 32,
    RELAY_ERR_HEADER = 33,
    RELAY_ERR_TIMEOUT = 110,
};

struct relay {
    int family = AF_INET;
    int type = 0;
    int protocol = 0;
    unique_fd sock;
    unique_fd ctrl_sock;  // a stream client has none: its data socket is the control connection
    int timeout = 20;     // seconds
    int spare = 0;
    relay_cmd cmd = RELAY_CMD_CONNECT;
    bool listening = false;
    sockaddr_in server{};
    std::optional<std::string> user;
    std::optional<std::string> password;
    int last_error = 0;
    relay_state state = RELAY_STATE_NEW;
    int missed = 0;  // keepalives sent since the relay last answered one
    sockaddr_in bound{};
    sockaddr_in udp_peer{};
    std::string buf;  // the start of a control message whose rest is still on its way
    bool encrypt = false;
    std::uint32_t nonce = 0;  // its low byte masks the payloads
};

// Null for a family other than AF_INET, or when there is no socket to be had.
std::unique_ptr<relay> relay_socket(int family, int type, int protocol);

// Closes both sockets ahead of the destructor.
void relay_close(relay& client);

int relay_setopt(relay& client, relay_opt option, const relay_opt_value& value);

// Both block until the relay has answered. A client that failed cannot be used again. relay_bind takes
// 0.0.0.0 or the server's address; for port 0 a datagram client draws a port.
int relay_bind(relay& client, sockaddr_in address);
int relay_connect(relay& client, const sockaddr_in& address);
int relay_listen(relay& client);

// The payload's length, or -1.
ssize_t relay_sendto(relay& client, std::string_view data, const sockaddr_in& to);
ssize_t relay_recvfrom(relay& client, std::span<char> buffer, sockaddr_in* from = nullptr);
ssize_t relay_send(relay& client, std::string_view data, int flags = 0);
ssize_t relay_recv(relay& client, std::span<char> buffer, int flags = 0);

// -1 when the relay is lost: it has closed the control connection or left six keepalives unanswered.
int relay_keepalive(relay& client);
int relay_keepalive_ack(relay& client);

// The address under which the far side sees this client.
std::optional<sockaddr_in> relay_getsockname(relay& client);

inline int relay_get_last_error(const relay& client) {
    return client.last_error;
}
inline relay_state relay_get_state(const relay& client) {
    return client.state;
}
inline int relay_socket_no(const relay& client) {
    return client.sock.get();
}
inline int relay_get_sock(const relay& client) {
    return relay_socket_no(client);
}
inline void relay_set_sock(relay& client, unique_fd sock) {
    client.sock = std::move(sock);
}

}  // namespace qnz
