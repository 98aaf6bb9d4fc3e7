#include "nat/stun_util.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/md5.h"
#include "core/text.h"
#include "core/unique_fd.h"
#include "nat/host_name.h"

namespace qnz {
namespace {

constexpr size_t MAX_HOST_NAME = 512;
constexpr long MIN_SERVER_PORT = 1024;
constexpr long MAX_SERVER_PORT = 65534;
constexpr size_t MAX_INTERFACES = 100;

std::string integrity_digits(std::string_view text) {
    return CvtHex(stunComputeIntegrity(text, {}));
}

long port_or_default(std::string_view text, std::uint16_t default_port) {
    if (text.find(':') == text.npos) return default_port;
    std::string digits(text_after(text, ':'));
    char* end = nullptr;
    long port = strtol(digits.c_str(), &end, 10);
    return *end ? default_port : port;
}

std::vector<ifreq> list_interfaces() {
    std::vector<ifreq> interfaces(MAX_INTERFACES);
    ifconf list{};
    list.ifc_len = static_cast<int>(interfaces.size() * sizeof(ifreq));
    list.ifc_req = interfaces.data();
    unique_fd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (ioctl(sock.get(), SIOCGIFCONF, &list) != 0) return {};
    interfaces.resize(list.ifc_len / sizeof(ifreq));
    return interfaces;
}

}  // namespace

std::string stunCreateUserName(std::uint32_t source) {
    auto second = static_cast<std::uint32_t>(stunGetSystemTimeSecs());
    std::string head = format("%08x:%08x:%08x:", source, stunRand(), second);
    return head + integrity_digits(head);
}

std::string stunCreatePassword(std::string_view username) {
    return integrity_digits(username);
}

StunCredentials stunGetUserNameAndPassword(std::uint32_t source) {
    std::string username = stunCreateUserName(source);
    return {username, stunCreatePassword(username)};
}

std::optional<StunAddress4> stunParseHostName(std::string_view text, std::uint16_t defaultPort) {
    std::string host(text_before(text, ':'));
    long port = port_or_default(text, defaultPort);
    if (host.size() > MAX_HOST_NAME || port < MIN_SERVER_PORT || port > MAX_SERVER_PORT) return std::nullopt;
    auto address = host_name_lookup(host);
    if (!address) {
        LOG("error was %d", h_errno);
        return std::nullopt;
    }
    return StunAddress4{static_cast<std::uint16_t>(port), ntohl(*address)};
}

std::optional<StunAddress4> stunParseServerName(std::string_view text) {
    return stunParseHostName(text, STUN_PORT);
}

std::vector<std::uint32_t> stunFindLocalInterfaces(size_t maximum) {
    std::vector<std::uint32_t> addresses;
    for (const ifreq& interface : list_interfaces()) {
        sockaddr_in local;
        memcpy(&local, &interface.ifr_addr, sizeof local);
        std::uint32_t address = ntohl(local.sin_addr.s_addr);
        if (address >> 24 != IN_LOOPBACKNET && addresses.size() < maximum) addresses.push_back(address);
    }
    return addresses;
}

wall_time stunGetSystemTimeSecs() {
    return clock_wall();
}

}  // namespace qnz
