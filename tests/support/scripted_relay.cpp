#include "support/scripted_relay.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include "core/bytes.h"
#include "core/md5.h"
#include "core/socket_io.h"

namespace qnz::test {
namespace {

using namespace std::literals;

constexpr std::uint8_t METHOD_NONE = 0;
constexpr std::uint8_t METHOD_OWN = 0xDB;
constexpr size_t HEADER_SIZE = 10;
constexpr auto KEEPALIVE = "\xDB\0\0\1\0\0\0\0\0\0"sv;
constexpr auto KEEPALIVE_ANSWER = "\xDB\1\0\1\0\0\0\0\0\0"sv;

void switch_on(int fd, int level, int option) {
    const int on = 1;
    setsockopt(fd, level, option, &on, sizeof on);
}

unique_fd open_socket(int type, std::uint16_t port = 0) {
    unique_fd sock(socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (port) switch_on(sock.get(), SOL_SOCKET, SO_REUSEADDR);
    const sock_address local = make_sockaddr_in(htonl(INADDR_LOOPBACK + 1), port);
    EXPECT_EQ(bind(sock.get(), local.get(), local.len), 0);
    return sock;
}

std::string with_address(std::string_view head, const sockaddr_in& address) {
    std::string bytes(head);
    put_be32(bytes, ntohl(address.sin_addr.s_addr));
    put_be16(bytes, port_of(address));
    return bytes;
}

std::optional<std::string> receive(const unique_fd& sock, sockaddr_in* from = nullptr) {
    static std::array<char, 65536> buffer;
    ssize_t size = recv_datagram(sock.get(), buffer, from);
    if (size < 0) return std::nullopt;
    return std::string(buffer.data(), size);
}

}  // namespace

scripted_relay::scripted_relay()
    : listener_(open_socket(SOCK_STREAM)), inner_(open_socket(SOCK_DGRAM)), outer_(open_socket(SOCK_DGRAM)) {
    listen(listener_.get(), 8);
}

sockaddr_in scripted_relay::address() const {
    return local_address_of(listener_.get());
}

sockaddr_in scripted_relay::udp_endpoint() const {
    return local_address_of(inner_.get());
}

bool scripted_relay::serve() {
    bool served = false;
    while (accept_client() || read_control() || take_control_message() || forward_outward() ||
           forward_inward()) {
        served = true;
    }
    return served;
}

void scripted_relay::take_public_port(int client_socket) {
    switch_on(client_socket, SOL_SOCKET, SO_REUSEADDR);
    outer_ = open_socket(SOCK_DGRAM, port_of(local_address_of(client_socket)));
}

void scripted_relay::send_datagram_to_client(std::string_view bytes) {
    send_datagram(inner_.get(), bytes, client_);
}

void scripted_relay::send_on_control(std::string_view bytes) {
    send(control_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

bool scripted_relay::accept_client() {
    unique_fd connection(accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!connection) return false;
    switch_on(connection.get(), IPPROTO_TCP, TCP_NODELAY);
    control_ = std::move(connection);
    ++connections;
    control_bytes.clear();
    unread_.clear();
    stage_ = stage::greeting;
    mask_ = 0;
    return true;
}

bool scripted_relay::read_control() {
    // The test clock does not wait for a delayed acknowledgement to release the client's next bytes.
    switch_on(control_.get(), IPPROTO_TCP, TCP_QUICKACK);
    std::string bytes = receive(control_).value_or("");
    control_bytes += bytes;
    if (!silent) unread_ += bytes;
    return !bytes.empty();
}

bool scripted_relay::take_control_message() {
    const std::string bytes = unread_;
    byte_reader in(bytes);
    if (stage_ == stage::greeting || stage_ == stage::authentication) {
        in.u8();
        std::string_view counted = in.take(in.u8());
        std::string_view proof;
        if (stage_ == stage::authentication) proof = in.take(chosen_ == METHOD_OWN ? 20 : in.u8());
        if (!in.ok()) return false;
        stage_ == stage::greeting ? take_greeting(counted) : take_credentials(counted, proof);
    } else {
        std::string_view message = in.take(HEADER_SIZE);
        if (!in.ok()) return false;
        if (stage_ == stage::request) take_request();
        if (message == KEEPALIVE && answers_keepalives) send_on_control(KEEPALIVE_ANSWER);
    }
    unread_ = in.rest();
    return true;
}

void scripted_relay::take_greeting(std::string_view methods) {
    chosen_ = method.value_or(byte_reader(methods).u8());
    send_on_control("\5"s + static_cast<char>(chosen_));
    stage_ = chosen_ == METHOD_NONE ? stage::request : stage::authentication;
}

void scripted_relay::take_credentials(std::string_view name, std::string_view proof) {
    std::string expected = password;
    if (chosen_ == METHOD_OWN) {
        std::string nonce(proof.substr(0, 4));
        expected = nonce + MD5(user + nonce + password);
        mask_ = nonce.back();
    }
    bool accepted = name == user && proof == expected;
    send_on_control(accepted ? "\1\0"sv : "\1\1"sv);
    if (accepted) stage_ = stage::request;
}

void scripted_relay::take_request() {
    sockaddr_in endpoint = udp_endpoint();
    if (!names_its_address) endpoint.sin_addr.s_addr = INADDR_ANY;
    send_on_control(with_address("\5"s + static_cast<char>(reply_code) + "\0\1"s, endpoint));
    stage_ = stage::established;
}

bool scripted_relay::forward_outward() {
    sockaddr_in from{};
    auto datagram = receive(inner_, &from);
    if (!datagram) return false;
    client_ = from;
    datagrams.push_back(*datagram);
    if (*datagram == KEEPALIVE && answers_keepalives) send_datagram_to_client(KEEPALIVE_ANSWER);

    byte_reader in(*datagram);
    if (in.take(4) != "\0\0\0\1"sv) return true;
    std::uint32_t host = in.be32();
    sockaddr_in to = make_sockaddr_in(htonl(host), in.be16());
    if (host >> 24 == IN_LOOPBACKNET) send_datagram(outer_.get(), masked(in.rest()), to);
    return true;
}

bool scripted_relay::forward_inward() {
    sockaddr_in from{};
    auto payload = receive(outer_, &from);
    if (payload) send_datagram_to_client(with_address("\0\0\0\1"sv, from) + masked(*payload));
    return payload.has_value();
}

std::string scripted_relay::masked(std::string_view payload) const {
    std::string bytes(payload);
    for (char& byte : bytes) byte ^= mask_;
    return bytes;
}

}  // namespace qnz::test
