// The exchange on the relay's control connection: greeting, authentication, request and reply.
#include <cerrno>
#include <cstring>
#include <limits>

#include "core/bytes.h"
#include "core/md5.h"
#include "core/random.h"
#include "core/socket_io.h"
#include "nat/relay_internal.h"

namespace qnz {
namespace {

constexpr std::uint8_t SOCKS_VERSION = 5;
constexpr std::uint8_t AUTH_VERSION = 1;
enum relay_auth : std::uint8_t { RELAY_AUTH_NONE = 0, RELAY_AUTH_SIMPLE = 2, RELAY_AUTH_QNZ = 0xDB };
constexpr size_t MAX_CREDENTIAL_SIZE = 255;
constexpr std::uint16_t FIRST_UNPRIVILEGED_PORT = 1024;
constexpr int MAX_PORT_DRAWS = 8;

msec deadline_in(int seconds) {
    return seconds < 1 ? std::numeric_limits<msec>::max() : clock_deadline(seconds_to_msec(seconds));
}

int timed_connect(int fd, const sockaddr_in& address, int seconds) {
    RELAY_LOG("%s", endpoint_text(address).c_str());
    int error = connect_by(fd, address, deadline_in(seconds));
    if (error && error != ETIMEDOUT) RELAY_LOG("socket error %s", strerror(error));
    return error;
}

int sendn(int fd, std::string_view data, int seconds) {
    return send_all_by(fd, data, deadline_in(seconds));
}

int recvn(int fd, std::span<char> buffer, int seconds) {
    int error = recv_all_by(fd, buffer, deadline_in(seconds));
    if (error) RELAY_LOG("recvn error: %s", strerror(error));
    return error;
}

int control_fd(const relay& client) {
    return (client.type == SOCK_DGRAM ? client.ctrl_sock : client.sock).get();
}

// Sends a message and fills `reply` with the answer.
int ask(relay& client, std::string_view message, std::span<char> reply) {
    int error = sendn(control_fd(client), message, client.timeout);
    if (!error) error = recvn(control_fd(client), reply, client.timeout);
    return error ? RELAY_FAILED(client, error) : 0;
}

// The second byte of a two-byte answer, or -1.
int ask_for_code(relay& client, std::string_view message) {
    char reply[2];
    return ask(client, message, reply) == 0 ? static_cast<std::uint8_t>(reply[1]) : -1;
}

void put_counted(std::string& out, std::string_view bytes) {
    put_u8(out, bytes.size());
    out += bytes;
}

std::string relay_build_greeting(const relay& client) {
    std::string methods;
    if (client.encrypt) put_u8(methods, RELAY_AUTH_QNZ);
    put_u8(methods, RELAY_AUTH_SIMPLE);
    std::string greeting(1, SOCKS_VERSION);
    put_counted(greeting, methods);
    return greeting;
}

// What both methods begin with; nothing when the credentials will not do.
std::optional<std::string> begin_auth_message(const relay& client) {
    if (!client.user || !client.password) {
        RELAY_LOG("%s", client.user ? "password missing" : "user name missing");
        return std::nullopt;
    }
    if (client.user->size() > MAX_CREDENTIAL_SIZE || client.password->size() > MAX_CREDENTIAL_SIZE) {
        return std::nullopt;
    }
    std::string message(1, AUTH_VERSION);
    put_counted(message, *client.user);
    return message;
}

std::optional<std::string> relay_simple_auth(const relay& client) {
    RELAY_LOG("using the simple auth method");
    auto message = begin_auth_message(client);
    if (message) put_counted(*message, *client.password);
    return message;
}

// A low byte of 0 would leave the payloads unmasked.
std::uint32_t draw_nonce() {
    std::uint32_t nonce = random_u32();
    while ((nonce & 0xFF) == 0) nonce = random_u32();
    return nonce;
}

std::optional<std::string> relay_qnz_auth(relay& client) {
    RELAY_LOG("using the qnz encrypt auth method");
    RELAY_LOG("using the new encrypt method");
    auto message = begin_auth_message(client);
    if (!message) return std::nullopt;
    client.nonce = draw_nonce();
    client.encrypt = true;
    std::string nonce;
    put_be32(nonce, client.nonce);
    return *message + nonce + MD5(*client.user + nonce + *client.password);
}

int authenticate(relay& client) {
    int method = ask_for_code(client, relay_build_greeting(client));
    if (method < 0) return -1;
    if (method == RELAY_AUTH_NONE) return 0;

    std::optional<std::string> message;
    if (method == RELAY_AUTH_SIMPLE) message = relay_simple_auth(client);
    if (method == RELAY_AUTH_QNZ) message = relay_qnz_auth(client);
    if (!message) return RELAY_FAILED(client, RELAY_ERR_DENIED);

    int status = ask_for_code(client, *message);
    return status > 0 ? RELAY_FAILED(client, RELAY_ERR_DENIED) : status;
}

std::string relay_build_request(const relay& client, const sockaddr_in& address) {
    RELAY_LOG("cmd=%d %s", client.cmd, endpoint_text(address).c_str());
    return relay_header_write(
        {.tag = SOCKS_VERSION, .code = static_cast<std::uint8_t>(client.cmd), .address = address});
}

void store_association(relay& client, const sockaddr_in& endpoint) {
    client.udp_peer = endpoint;
    // A relay that listens on all its addresses names none; its datagrams come from the one we called.
    if (endpoint.sin_addr.s_addr == INADDR_ANY) client.udp_peer.sin_addr = client.server.sin_addr;
    client.bound = local_address_of(client.sock.get());
    client.bound.sin_addr = client.server.sin_addr;
    RELAY_LOG("udp bind succeed: %s:%d/%d", ipv4_text(endpoint.sin_addr.s_addr).c_str(),
              port_of(client.bound), port_of(endpoint));
    relay_keepalive(client);
}

void relay_store_bind_result(relay& client, const sockaddr_in& result) {
    client.state = RELAY_STATE_ESTABLISHED;
    if (client.type == SOCK_DGRAM) {
        store_association(client, result);
    } else {
        client.bound = result;
        RELAY_LOG("tcp bind succeed: %s", endpoint_text(result).c_str());
    }
    RELAY_LOG("bind socket %d", client.sock.get());
}

int relay_do_cmd(relay& client, relay_cmd cmd, const sockaddr_in& address) {
    client.cmd = cmd;
    if (int error = timed_connect(control_fd(client), client.server, client.timeout)) {
        return RELAY_FAILED(client, error);
    }
    std::string reply(RELAY_HEADER_SIZE, '\0');
    if (authenticate(client) != 0 || ask(client, relay_build_request(client, address), reply) != 0) return -1;
    relay_header result = relay_header_read(reply);
    if (result.code != 0) return RELAY_FAILED(client, result.code);
    relay_store_bind_result(client, result.address);
    return 0;
}

std::uint16_t draw_port() {
    auto port = static_cast<std::uint16_t>(random_u32());
    return port < FIRST_UNPRIVILEGED_PORT ? port + FIRST_UNPRIVILEGED_PORT : port;
}

int bind_data_socket(relay& client, std::uint16_t port) {
    for (int draws = 1;; ++draws) {
        const sock_address local = make_sockaddr_in(INADDR_ANY, port ? port : draw_port());
        if (bind(client.sock.get(), local.get(), local.len) == 0) return 0;
        if (port || errno != EADDRINUSE || draws == MAX_PORT_DRAWS) return RELAY_SYS_ERROR(client, errno);
    }
}

int associate(relay& client, sockaddr_in address) {
    if (bind_data_socket(client, port_of(address)) != 0) return -1;
    address.sin_port = local_address_of(client.sock.get()).sin_port;
    client.ctrl_sock.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!client.ctrl_sock) return RELAY_SYS_ERROR(client, errno);
    return relay_do_cmd(client, RELAY_CMD_UDP_ASSOCIATE, address);
}

}  // namespace

int relay_bind(relay& client, sockaddr_in address) {
    in_addr_t ip = address.sin_addr.s_addr;
    if (address.sin_family != AF_INET || (ip != INADDR_ANY && ip != client.server.sin_addr.s_addr)) {
        return RELAY_FAILED(client, RELAY_ERR_INVALID);
    }
    if (client.type == SOCK_DGRAM) return associate(client, address);
    if (client.type == SOCK_STREAM) return relay_do_cmd(client, RELAY_CMD_BIND, address);
    return RELAY_FAILED(client, RELAY_ERR_INVALID);
}

int relay_connect(relay& client, const sockaddr_in& address) {
    if (address.sin_family != AF_INET || client.type != SOCK_STREAM)
        return RELAY_FAILED(client, RELAY_ERR_INVALID);
    return relay_do_cmd(client, RELAY_CMD_CONNECT, address);
}

}  // namespace qnz
