#include "nat/relay.h"

#include <arpa/inet.h>
#include <sys/uio.h>

#include <array>
#include <cerrno>

#include "core/bytes.h"
#include "core/socket_io.h"
#include "nat/relay_internal.h"

namespace qnz {
namespace {

constexpr std::uint8_t RELAY_KEEPALIVE_TAG = 0xDB;
enum keepalive_code : std::uint8_t { KEEPALIVE_ASK = 0, KEEPALIVE_ANSWER = 1 };
constexpr int MAX_MISSED_KEEPALIVES = 6;
// A relay that never stops talking must not hold up the main loop.
constexpr int MAX_CONTROL_READS = 1024;
constexpr size_t STREAM_PIECE_SIZE = 1024;

template <class T, class Field>
bool assign(Field& field, const relay_opt_value& value) {
    const T* given = std::get_if<T>(&value);
    if (given) field = *given;
    return given != nullptr;
}

bool assign_text(std::optional<std::string>& field, const relay_opt_value& value) {
    if (!std::holds_alternative<std::monostate>(value)) return assign<std::string>(field, value);
    field.reset();
    return true;
}

bool assign_server(sockaddr_in& field, const relay_opt_value& value) {
    const auto* address = std::get_if<sockaddr_in>(&value);
    return address && address->sin_family == AF_INET && assign<sockaddr_in>(field, value);
}

bool set_option(relay& client, relay_opt option, const relay_opt_value& value) {
    switch (option) {
    case RELAY_OPT_TIMEOUT:
        return assign<int>(client.timeout, value);
    case RELAY_OPT_SPARE:
        return assign<int>(client.spare, value);
    case RELAY_OPT_SERVER:
        return assign_server(client.server, value);
    case RELAY_OPT_USER:
        return assign_text(client.user, value);
    case RELAY_OPT_PASSWORD:
        return assign_text(client.password, value);
    case RELAY_OPT_ENCRYPT:
        return assign<int>(client.encrypt, value);
    }
    return false;
}

bool is_established(const relay& client, int type) {
    return client.state == RELAY_STATE_ESTABLISHED && client.type == type;
}

// Its own inverse.
void mask_payload(const relay& client, std::span<char> payload) {
    if (!client.encrypt) return;
    for (char& byte : payload) byte ^= static_cast<char>(client.nonce);
}

std::string keepalive_message(keepalive_code code) {
    return relay_header_write({.tag = RELAY_KEEPALIVE_TAG, .code = code});
}

// Never waits: a connection that cannot take ten bytes has long been dead.
int send_on_stream(relay& client, const unique_fd& stream, std::string_view message) {
    int error = send_all_by(stream.get(), message, clock_now());
    return error ? RELAY_SYS_ERROR(client, error) : 0;
}

int send_to_peer(relay& client, std::string_view datagram) {
    return send_datagram(client.sock.get(), datagram, client.udp_peer) < 0 ? RELAY_SYS_ERROR(client, errno)
                                                                           : 0;
}

int take_control_message(relay& client, std::string message) {
    relay_header header = relay_header_read(message);
    if (header.tag != RELAY_KEEPALIVE_TAG) return 0;
    if (header.code == KEEPALIVE_ANSWER) client.missed = 0;
    if (header.code != KEEPALIVE_ASK) return 0;
    message[1] = KEEPALIVE_ANSWER;
    return send_on_stream(client, client.ctrl_sock, message);
}

int read_control_messages(relay& client) {
    for (int reads = 0; reads < MAX_CONTROL_READS; ++reads) {
        std::array<char, RELAY_HEADER_SIZE> piece;
        ssize_t got =
            recv(client.ctrl_sock.get(), piece.data(), piece.size() - client.buf.size(), MSG_DONTWAIT);
        if (got == 0) return RELAY_FAILED(client, RELAY_ERR_CLOSED);
        if (got < 0) return errno == EAGAIN || errno == EINTR ? 0 : RELAY_SYS_ERROR(client, errno);
        client.buf.append(piece.data(), got);
        if (client.buf.size() < RELAY_HEADER_SIZE) continue;
        if (take_control_message(client, std::exchange(client.buf, {})) != 0) return -1;
    }
    return 0;
}

int keep_control_alive(relay& client) {
    RELAY_LOG("sock=%d(udp)", client.ctrl_sock.get());
    if (read_control_messages(client) != 0) return -1;
    return send_on_stream(client, client.ctrl_sock, keepalive_message(KEEPALIVE_ASK));
}

int send_keepalives(relay& client) {
    if (client.type != SOCK_DGRAM)
        return send_on_stream(client, client.sock, keepalive_message(KEEPALIVE_ASK));
    if (client.ctrl_sock && keep_control_alive(client) != 0) return -1;
    return send_to_peer(client, keepalive_message(KEEPALIVE_ASK));
}

int nothing_for_caller(relay& client) {
    client.last_error = RELAY_ERR_AGAIN;
    return -1;
}

int take_keepalive(relay& client, const relay_header& header) {
    if (header.code == KEEPALIVE_ASK && relay_keepalive_ack(client) != 0) return -1;
    if (header.code == KEEPALIVE_ANSWER) client.missed = 0;
    return nothing_for_caller(client);
}

bool is_payload_header(const relay_header& header) {
    return header.tag == 0 && header.code == 0 && header.fragment == 0 &&
           header.address_type == RELAY_ATYP_IPV4;
}

ssize_t recv_in_two(int fd, std::span<char> head, std::span<char> rest, sockaddr_in& sender) {
    iovec parts[] = {{head.data(), head.size()}, {rest.data(), rest.size()}};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = parts;
    message.msg_iovlen = std::size(parts);
    return recvmsg(fd, &message, MSG_DONTWAIT);
}

}  // namespace

std::string relay_header_write(const relay_header& header) {
    std::string bytes;
    for (std::uint8_t byte : {header.tag, header.code, header.fragment, header.address_type})
        put_u8(bytes, byte);
    put_be32(bytes, ntohl(header.address.sin_addr.s_addr));
    put_be16(bytes, port_of(header.address));
    return bytes;
}

relay_header relay_header_read(std::string_view bytes) {
    byte_reader in(bytes);
    relay_header header{in.u8(), in.u8(), in.u8(), in.u8()};
    in_addr_t address = htonl(in.be32());
    header.address = make_sockaddr_in(address, in.be16());
    return header;
}

int relay_fail(relay& client, int error, const char* what, const char* function, const char* file, int line) {
    log_print(log_stream::err, "%s:%s:%d: %s\n", function, file, line, what);
    client.last_error = error;
    return -1;
}

std::unique_ptr<relay> relay_socket(int family, int type, int protocol) {
    if (family != AF_INET) return nullptr;
    unique_fd sock(socket(family, type | SOCK_CLOEXEC, protocol));
    if (!sock) return nullptr;
    return std::make_unique<relay>(relay{family, type, protocol, std::move(sock)});
}

void relay_close(relay& client) {
    client.sock.reset();
    client.ctrl_sock.reset();
}

int relay_setopt(relay& client, relay_opt option, const relay_opt_value& value) {
    if (!set_option(client, option, value)) return RELAY_FAILED(client, RELAY_ERR_INVALID);
    client.last_error = 0;
    return 0;
}

int relay_listen(relay& client) {
    if (!is_established(client, SOCK_STREAM)) return RELAY_FAILED(client, RELAY_ERR_INVALID);
    client.listening = true;
    return 0;
}

std::optional<sockaddr_in> relay_getsockname(relay& client) {
    if (client.state == RELAY_STATE_ESTABLISHED) return client.bound;
    RELAY_FAILED(client, RELAY_ERR_INVALID);
    return std::nullopt;
}

ssize_t relay_sendto(relay& client, std::string_view data, const sockaddr_in& to) {
    if (!is_established(client, SOCK_DGRAM)) return RELAY_FAILED(client, RELAY_ERR_STATE);
    if (to.sin_family != AF_INET) return RELAY_FAILED(client, RELAY_ERR_INVALID);
    std::string datagram = relay_header_write({.address = to}).append(data);
    mask_payload(client, std::span(datagram).subspan(RELAY_HEADER_SIZE));
    return send_to_peer(client, datagram) == 0 ? std::ssize(data) : -1;
}

ssize_t relay_recvfrom(relay& client, std::span<char> buffer, sockaddr_in* from) {
    if (!is_established(client, SOCK_DGRAM)) return RELAY_FAILED(client, RELAY_ERR_STATE);
    std::string head(RELAY_HEADER_SIZE, '\0');
    sockaddr_in sender{};
    ssize_t got = recv_in_two(client.sock.get(), head, buffer, sender);
    if (got < 0) return errno == EAGAIN ? nothing_for_caller(client) : RELAY_SYS_ERROR(client, errno);
    if (!same_endpoint(sender, client.udp_peer)) return nothing_for_caller(client);

    ssize_t length = got - std::ssize(head);
    if (length < 0) return RELAY_FAILED(client, RELAY_ERR_HEADER);
    relay_header header = relay_header_read(head);
    if (header.tag == RELAY_KEEPALIVE_TAG) return take_keepalive(client, header);
    if (!is_payload_header(header)) return RELAY_FAILED(client, RELAY_ERR_HEADER);

    if (from) *from = header.address;
    mask_payload(client, buffer.first(length));
    return length;
}

ssize_t relay_send(relay& client, std::string_view data, int flags) {
    if (!is_established(client, SOCK_STREAM) || client.listening)
        return RELAY_FAILED(client, RELAY_ERR_STATE);
    ssize_t total = 0;
    while (total < std::ssize(data)) {
        std::string piece(data.substr(total, STREAM_PIECE_SIZE));
        mask_payload(client, piece);
        ssize_t sent = send(client.sock.get(), piece.data(), piece.size(), flags | MSG_NOSIGNAL);
        if (sent < 0) return total > 0 ? total : RELAY_SYS_ERROR(client, errno);
        total += sent;
        if (sent < std::ssize(piece)) break;
    }
    return total;
}

ssize_t relay_recv(relay& client, std::span<char> buffer, int flags) {
    if (client.type == SOCK_DGRAM) return relay_recvfrom(client, buffer);
    if (!is_established(client, SOCK_STREAM) || client.listening)
        return RELAY_FAILED(client, RELAY_ERR_STATE);
    ssize_t got = recv(client.sock.get(), buffer.data(), buffer.size(), flags);
    if (got < 0) return RELAY_SYS_ERROR(client, errno);
    mask_payload(client, buffer.first(got));
    return got;
}

int relay_keepalive(relay& client) {
    if (send_keepalives(client) != 0) return -1;
    if (client.missed >= MAX_MISSED_KEEPALIVES) return RELAY_FAILED(client, RELAY_ERR_TIMEOUT);
    ++client.missed;
    return 0;
}

int relay_keepalive_ack(relay& client) {
    return send_to_peer(client, keepalive_message(KEEPALIVE_ANSWER));
}

}  // namespace qnz
