#include "core/dns_packet.h"

#include <ares.h>
#include <arpa/nameser.h>
#include <netdb.h>

#include <cstring>
#include <memory>

#include "core/text.h"

namespace qnz {
namespace {

constexpr size_t ID_SIZE = 2;
constexpr unsigned char RESPONSE_FLAG = 0x80;

bool answers(std::string_view packet, std::string_view query) {
    if (query.empty() || packet.size() < query.size()) return false;
    return packet.starts_with(query.substr(0, ID_SIZE)) && (packet[ID_SIZE] & RESPONSE_FLAG) &&
           istarts_with(packet.substr(NS_HFIXEDSZ), query.substr(NS_HFIXEDSZ));
}

}  // namespace

std::string dns_build_query(std::string_view name, std::uint16_t id) {
    unsigned char* buffer = nullptr;
    int size = 0;
    if (ares_mkquery(std::string(name).c_str(), ns_c_in, ns_t_a, id, 1, &buffer, &size) != ARES_SUCCESS)
        return {};
    const std::unique_ptr<unsigned char, decltype(&ares_free_string)> owner(buffer, ares_free_string);
    return {buffer, buffer + size};
}

std::optional<in_addr_t> dns_parse_answer(std::string_view packet, std::string_view query) {
    if (!answers(packet, query)) return std::nullopt;
    hostent* host = nullptr;
    const int status = ares_parse_a_reply(reinterpret_cast<const unsigned char*>(packet.data()),
                                          static_cast<int>(packet.size()), &host, nullptr, nullptr);
    const std::unique_ptr<hostent, decltype(&ares_free_hostent)> owner(host, ares_free_hostent);
    // An answer that holds only an alias parses well, but has no address.
    if (status != ARES_SUCCESS || !host || !host->h_addr_list[0]) return std::nullopt;
    in_addr_t address = 0;
    std::memcpy(&address, host->h_addr_list[0], sizeof address);
    return address;
}

}  // namespace qnz
