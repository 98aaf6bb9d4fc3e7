/*
 * Serves the client side of the media gateway protocol on one thread and without blocking. serve()
 * accepts connections, gathers their bytes, cuts them into frames and has session_handle() work
 * out each reply, while a line for each request collects until take_requests() fetches it. A
 * connection gets its session with its first request other than the info request, and the session
 * goes when the connection does. Listeners keep their address after go_away(), so come_back() can
 * open the same ones again.
 */
#include "mgsim/gateway.h"

#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/log.h"
#include "core/socket_io.h"
#include "core/text.h"
#include "mg/codec_preference.h"
#include "mg/mgconnect.h"

namespace qnz::mgsim {
namespace {

// The loops in serve() run until a call would block, so a blocking descriptor would hang them.
constexpr int SOCKET_FLAGS = SOCK_NONBLOCK | SOCK_CLOEXEC;
constexpr std::uint8_t ERROR_REPLY = 0;
constexpr int RTP_PORT_PAIRS = 10'000;

// A socket file left behind makes bind() fail. lstat() does not follow links, so a link or an
// ordinary file at that path is left alone.
void remove_socket_file(const sock_address& address) {
    if (address.storage.ss_family != AF_UNIX) return;
    const char* path = reinterpret_cast<const sockaddr_un*>(&address.storage)->sun_path;
    struct stat status {};
    if (lstat(path, &status) == 0 && S_ISSOCK(status.st_mode)) unlink(path);
}

unique_fd open_listener(const sock_address& address) {
    remove_socket_file(address);
    unique_fd fd(socket(address.storage.ss_family, SOCK_STREAM | SOCKET_FLAGS, 0));
    const int on = 1;
    // Lets a TCP port be bound again soon after go_away(), while old connections still linger in
    // the kernel.
    setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd.get(), address.get(), address.len) == 0 && ::listen(fd.get(), SOMAXCONN) == 0) return fd;
    LOG("Error:%s", std::strerror(errno));
    return {};
}

// Cuts the first frame's body out of the input, once all of it is there.
std::optional<std::string> next_frame(std::string& input) {
    // A frame is a two-byte little-endian length and then the body. With 05 00 and three more
    // bytes the input stays untouched; once five are there, seven bytes are cut off. The body is
    // copied first because the reader looks into the input itself.
    byte_reader in(input);
    std::string body(in.take(in.le16()));
    if (!in.ok()) return std::nullopt;
    input.erase(0, input.size() - in.rest().size());
    return body;
}

}  // namespace

gateway::gateway() : info{"qnzsip-mgsim"} {
    info.devices.push_back({MG_DEVICE_AUDIO, "audio0", {mg_codec_table.begin(), mg_codec_table.end()}});
}

std::optional<std::string> gateway::listen(std::string_view address) {
    const auto wanted = mgcli_parse_address(address);
    unique_fd fd = wanted ? open_listener(*wanted) : unique_fd();
    if (!fd) return std::nullopt;
    const bool is_tcp = wanted->storage.ss_family == AF_INET;
    // The kernel is asked for the TCP address because port 0 has become a real port by now.
    // Storing that one makes come_back() return to the same port.
    const sock_address bound = is_tcp ? sock_address(local_address_of(fd.get())) : *wanted;
    listeners_.push_back({bound, std::move(fd)});
    return is_tcp ? "tcp:" + endpoint_text(bound.ipv4()) : std::string(address);
}

bool gateway::serve() {
    if (stalled_) return false;
    bool served = false;
    for (listener& from : listeners_) {
        while (accept_from(from)) served = true;
    }
    for (connection& peer : connections_) {
        while (read_from(peer)) served = true;
    }
    // hang_up() only closes the descriptor, and the entry is erased here, after the loops that
    // hold references to it.
    std::erase_if(connections_, [](const connection& peer) { return !peer.fd; });
    return served;
}

std::vector<pollfd> gateway::descriptors() const {
    std::vector<pollfd> fds;
    for (const listener& from : listeners_) fds.push_back({from.fd.get(), POLLIN});
    for (const connection& peer : connections_) fds.push_back({peer.fd.get(), POLLIN});
    return fds;
}

std::vector<std::string> gateway::take_requests() {
    return std::exchange(requests_, {});
}

int gateway::open_sessions() const {
    return static_cast<int>(std::count_if(connections_.begin(), connections_.end(),
                                          [](const connection& peer) { return peer.session.has_value(); }));
}

const channel_info* gateway::channel(int session_number) const {
    for (const connection& peer : connections_) {
        const auto& ses = peer.session;
        // The pointer leads into the live session, so it is good only until the next serve() or
        // drop.
        if (ses && ses->number == session_number && !ses->channels.empty()) return &ses->channels.front();
    }
    return nullptr;
}

void gateway::go_away() {
    drop_connections();
    for (listener& from : listeners_) {
        // A listener that is already closed is skipped, so a second call, such as the
        // destructor's, does not remove a socket file that someone else has since created.
        if (from.fd) remove_socket_file(from.address);
        from.fd.reset();
    }
}

int gateway::come_back() {
    refused_.clear();
    stalled_ = false;
    for (listener& from : listeners_) {
        if (!from.fd) from.fd = open_listener(from.address);
        // Stops at the first failure. Listeners opened before it stay open, and a further call
        // tries the rest.
        if (!from.fd) return -1;
    }
    return 0;
}

bool gateway::accept_from(listener& from) {
    unique_fd fd(accept4(from.fd.get(), nullptr, nullptr, SOCKET_FLAGS));
    if (!fd) return false;
    connections_.push_back({std::move(fd)});
    return true;
}

bool gateway::read_from(connection& peer) {
    if (!peer.fd) return false;
    char buffer[512];
    const ssize_t count = recv_datagram(peer.fd.get(), buffer);
    // Nothing more to read for now. A count of zero is the client's end of stream, and it hangs up
    // just like any other error.
    if (count < 0 && errno == EAGAIN) return false;
    if (count > 0) {
        peer.input.append(buffer, static_cast<size_t>(count));
        answer_frames(peer);
    } else {
        hang_up(peer);
    }
    return true;
}

// A client waits for each reply before it asks again, so one that is not ready for it is gone.
void gateway::answer_frames(connection& peer) {
    // One read may complete several frames, and a long frame may take several reads.
    while (const auto request = next_frame(peer.input)) {
        std::string reply = answer(peer, *request);
        if (tamper) tamper(reply);
        if (mgcli_send_packet(peer.fd.get(), reply, clock_now()) != 0) return hang_up(peer);
    }
}

session gateway::start_session() {
    // Two ports for each session, RTP and RTCP. From 20000, session 1 gets 20000 and session 2
    // gets 20002; session 10001 starts over at 20000.
    const int port = first_rtp_port + 2 * (sessions_started_ % RTP_PORT_PAIRS);
    return {++sessions_started_, static_cast<std::uint16_t>(port)};
}

std::string gateway::answer(connection& peer, std::string_view request) {
    const std::uint8_t code = byte_reader(request).u8();
    const bool refused = std::find(refused_.begin(), refused_.end(), code) != refused_.end();
    outcome result;
    if (code == MG_GET_INFO) {
        result = {"info", encode_media_gateway_info(info)};
    } else {
        if (!peer.session) peer.session = start_session();
        // The request works on a copy, so a refused one still leaves its line but no change in the
        // session.
        session changed = *peer.session;
        result = session_handle(changed, request);
        result.line = format("%d %s", changed.number, one_line(result.line).c_str());
        if (!refused) peer.session = std::move(changed);
    }
    const bool accepted = result.reply && !refused;
    requests_.push_back(accepted ? result.line : result.line + " refused");

    std::string reply;
    // A reply's code is the request's plus one; an error has its own code and a text.
    put_u8(reply, accepted ? code + 1 : ERROR_REPLY);
    return reply + (accepted ? *result.reply : "request refused");
}

void gateway::hang_up(connection& peer) {
    if (peer.session) requests_.push_back(format("%d close", peer.session->number));
    peer.fd.reset();
}

}  // namespace qnz::mgsim
