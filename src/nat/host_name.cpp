#include "nat/host_name.h"

#include <netdb.h>

#include <cstring>

#include "core/address.h"

namespace qnz {

std::optional<in_addr_t> host_name_lookup(const std::string& host) {
    if (auto dotted = parse_ipv4(host)) return dotted;
    const hostent* entry = gethostbyname(host.c_str());
    if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0]) return std::nullopt;
    in_addr_t address;
    memcpy(&address, entry->h_addr_list[0], sizeof address);
    return address;
}

}  // namespace qnz
