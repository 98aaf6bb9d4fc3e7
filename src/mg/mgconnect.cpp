#include "mg/mgconnect.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/log.h"
#include "core/socket_io.h"
#include "core/text.h"

namespace qnz {
namespace {

constexpr std::string_view UNIX_PREFIX = "unix:";
constexpr std::string_view TCP_PREFIX = "tcp:";
constexpr linger TCP_LINGER{.l_onoff = 1, .l_linger = 5};

// Exactly four decimal numbers: stricter than inet_aton(), which takes "10.1" and reads "010" as octal.
std::optional<in_addr_t> parse_dotted_decimal(std::string_view text) {
    const char* at = text.data();
    const char* const end = at + text.size();
    std::uint32_t address = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && (at == end || *at++ != '.')) return std::nullopt;
        std::uint8_t part = 0;
        const auto [next, error] = std::from_chars(at, end, part);
        if (error != std::errc{}) return std::nullopt;
        address = address << 8 | part;
        at = next;
    }
    if (at != end) return std::nullopt;
    return htonl(address);
}

std::optional<sock_address> parse_tcp_address(std::string_view text) {
    const std::string_view host = text_before(text, ':');
    const auto address = parse_dotted_decimal(host);
    if (!address) return std::nullopt;
    const int port = host == text ? MG_DEFAULT_PORT : to_int(text_after(text, ':'));
    return make_sockaddr_in(*address, static_cast<std::uint16_t>(port));
}

}  // namespace

std::optional<sock_address> mgcli_parse_address(std::string_view text) {
    if (text.starts_with(UNIX_PREFIX)) return sock_address::unix_path(text.substr(UNIX_PREFIX.size()));
    if (text.starts_with(TCP_PREFIX)) return parse_tcp_address(text.substr(TCP_PREFIX.size()));
    if (text.find('/') != text.npos) return sock_address::unix_path(text);
    return parse_tcp_address(text);
}

unique_fd mgcli_connect(std::string_view address) {
    const auto to = mgcli_parse_address(address);
    if (!to) return {};
    const bool is_tcp = to->storage.ss_family == AF_INET;
    unique_fd fd(socket(to->storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd && is_tcp) setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &TCP_LINGER, sizeof TCP_LINGER);
    const int error = fd ? connect_by(fd.get(), *to, clock_deadline(MG_TIMEOUT)) : errno;
    if (!error) return fd;
    LOG("Error:%s", std::strerror(error));
    if (fd && is_tcp) LOG("close %d", fd.get());
    return {};
}

}  // namespace qnz
