#include "support/name_server.h"

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/text.h"

namespace qnz::test {
namespace {

constexpr std::uint16_t RECURSIVE_QUERY = 0x0100;
constexpr std::uint16_t RECURSIVE_ANSWER = 0x8180;
constexpr std::uint16_t TYPE_A = 1;
constexpr std::uint16_t TYPE_CNAME = 5;
constexpr std::uint16_t CLASS_IN = 1;
constexpr std::uint32_t TIME_TO_LIVE = 300;

std::string encode_name(std::string_view name) {
    std::string encoded;
    while (!name.empty()) {
        const std::string_view label = next_token(name, '.');
        put_u8(encoded, label.size());
        encoded += label;
    }
    return encoded + '\0';
}

void put_question(std::string& packet, std::string_view name, std::uint16_t type) {
    packet += encode_name(name);
    put_be16(packet, type);
    put_be16(packet, CLASS_IN);
}

void put_record(std::string& packet, std::string_view name, std::uint16_t type, std::string_view data) {
    put_question(packet, name, type);
    put_be32(packet, TIME_TO_LIVE);
    put_be16(packet, data.size());
    packet += data;
}

dns_query parse_query(const loopback_socket::datagram& datagram) {
    byte_reader reader(datagram.data);
    dns_query query{reader.be16(), "", datagram.from};
    EXPECT_EQ(reader.be16(), RECURSIVE_QUERY);
    reader.take(8);  // the four counts
    while (size_t size = reader.u8())
        query.name.append(query.name.empty() ? "" : ".").append(reader.take(size));
    EXPECT_EQ(reader.be16(), TYPE_A);
    EXPECT_EQ(reader.be16(), CLASS_IN);
    return query;
}

}  // namespace

std::string dns_answer(const dns_query& query, std::string_view address, std::string_view canonical) {
    std::string packet;
    put_be16(packet, query.id);
    put_be16(packet, RECURSIVE_ANSWER);
    for (int count : {1, !address.empty() + !canonical.empty(), 0, 0}) put_be16(packet, count);
    put_question(packet, query.name, TYPE_A);
    if (!canonical.empty()) put_record(packet, query.name, TYPE_CNAME, encode_name(canonical));
    if (address.empty()) return packet;
    std::string bytes;
    put_be32(bytes, ntohl(parse_ipv4(address).value()));
    put_record(packet, canonical.empty() ? query.name : canonical, TYPE_A, bytes);
    return packet;
}

bool name_server::serve() {
    const size_t before = queries.size();
    while (const auto datagram = socket.receive()) {
        const dns_query& query = queries.emplace_back(parse_query(*datagram));
        if (hosts.contains(query.name)) socket.send(dns_answer(query, hosts[query.name]), query.from);
    }
    return queries.size() > before;
}

}  // namespace qnz::test
