/*
 * Sends and awaits datagrams on loopback ports that the kernel picks. Failures and timeouts end
 * the run through give_up, so callers check nothing. await leaves the address to reply to in
 * last_sender and counts every read in received, whether it matches or not.
 */
#include "bench/udp.h"

#include <algorithm>

#include "bench/process.h"
#include "core/log.h"
#include "core/socket_io.h"
#include "core/text.h"

namespace qnz::bench {
namespace {

constexpr msec PATIENCE = 10'000;

}  // namespace

udp_socket::udp_socket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    const sock_address local = make_sockaddr_in(htonl(INADDR_LOOPBACK), 0);
    if (bind(fd_.get(), local.get(), local.len) != 0) give_up("cannot bind a socket");
}

sockaddr_in udp_socket::address() const {
    return local_address_of(fd_.get());
}

void udp_socket::send(std::string_view data, const sockaddr_in& to) const {
    if (send_datagram(fd_.get(), data, to) < 0) give_up("cannot send to " + endpoint_text(to));
}

std::string udp_socket::await(std::string_view start, std::initializer_list<std::string_view> parts) {
    pollfd readable[] = {{fd_.get(), POLLIN}};
    decltype(gs_buffer) buffer;  // not the shared one: the echo has a thread of its own
    const msec deadline = clock_deadline(PATIENCE);
    // The deadline ends a stream of datagrams that do not match, and the wait ends a silence. A
    // stray one after 9 s can thus stretch the whole to 19 s.
    while (clock_now() < deadline && clock_wait(readable, PATIENCE) > 0) {
        const ssize_t size = recv_datagram(fd_.get(), buffer, &last_sender);
        ++received;
        const std::string_view text(buffer.data(), std::max<ssize_t>(size, 0));
        const auto is_held = [&](std::string_view part) { return text.find(part) != text.npos; };
        if (text.starts_with(start) && std::all_of(parts.begin(), parts.end(), is_held))
            return std::string(text);
    }
    give_up(format("waited in vain for \"%.*s\"", SV_ARG(start)));
}

sockaddr_in free_address() {
    // The temporary socket closes on return, which leaves the port for the other program.
    return udp_socket().address();
}

}  // namespace qnz::bench
