#include "nat/srv.h"

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "support/hex.h"
#include "support/log_capture.h"
#include "support/loopback_socket.h"
#include "support/test_clock.h"

namespace qnz::test {
namespace {

using records = std::vector<std::string>;

std::string name(std::string_view text) {
    std::string bytes;
    while (!text.empty()) {
        std::string_view label = next_token(text, '.');
        put_u8(bytes, label.size());
        bytes += label;
    }
    return bytes + '\0';
}

std::string record(std::string owner, int type, const std::string& data, int dns_class = 1) {
    put_be16(owner, type);
    put_be16(owner, dns_class);
    put_be32(owner, 60);
    put_be16(owner, data.size());
    return owner + data;
}

std::string srv(int priority, int port, std::string_view target) {
    std::string data;
    for (int field : {priority, 5, port}) put_be16(data, field);
    return record(from_hex("c00c"), 33, data + name(target));
}

std::string a(std::string_view owner, char last_byte) {
    return record(name(owner), 1, from_hex("c00002") + last_byte);
}

// Without the two bytes of the id.
std::string answer(const records& answers, const records& authorities = {}, const records& additionals = {}) {
    std::string head = from_hex("8180 0001"), body = name("_sip._udp.example.test") + from_hex("0021 0001");
    for (const records& section : {answers, authorities, additionals}) {
        put_be16(head, section.size());
        for (const std::string& bytes : section) body += bytes;
    }
    return head + body;
}

class Srv : public testing::Test {
protected:
    Srv() {
        table.name_server = server.address();
        clock.add_peer([this] {
            auto query = server.receive();
            if (query) server.send(query->data.substr(0, 2) + reply, query->from);
            if (query) question = query->data.substr(12);
            return query.has_value();
        });
    }

    srv_server look_up(std::string scripted) {
        reply = std::move(scripted);
        return getsrvadr(table, "example.test");
    }

    std::string rows() const {
        std::string text;
        for (auto& row : table.rows)
            text += format("%s=%s:%d ", row.target.c_str(), ipv4_text(row.addr).c_str(), row.port);
        return text;
    }

    log_capture log;
    test_clock clock;
    loopback_socket server;
    std::string reply, question;
    srv_table table;
};

TEST_F(Srv, RanksTargetsAndGivesEachItsOwnAddress) {
    srv_server first = look_up(answer(
        {srv(20, 1, "a.test"), srv(30, 9, "b.test"), srv(10, 3, "c.test"), srv(10, 2, "B.test")},
        {a("c.test", 66)}, {a("A.TEST", 1), a("b.test", 2), a("b.test.evil", 66), a("c.testing", 66)}));
    EXPECT_EQ(question, name("_sip._udp.example.test") + from_hex("0021 0001"));
    EXPECT_EQ(rows(), "b.test=192.0.2.2:2 c.test=255.255.255.255:3 a.test=192.0.2.1:1 ");
    EXPECT_EQ(ipv4_text(first.addr), "192.0.2.2");
    EXPECT_EQ(first.port, 2);
    EXPECT_EQ(first.mode, 3);
    EXPECT_EQ(get_secondary_server(table)->port, 3);
}

TEST_F(Srv, KeepsSixteenTargetsAndForgetsThemAtTheNextLookup) {
    records many;
    for (int i = 1; i <= 17; ++i) many.push_back(srv(20 - i, i, std::to_string(i)));
    EXPECT_EQ(look_up(answer(many)).port, 16);

    for (const std::string& nothing : {answer({}), answer({srv(0, 0, "")})}) {
        srv_server none = look_up(nothing);
        EXPECT_EQ(none.addr | none.port | none.mode, 0u);
        EXPECT_FALSE(get_primary_server(table));
    }
    EXPECT_TRUE(log.contains("ares failed: "));
}

TEST_F(Srv, AMalformedRecordEndsTheWalk) {
    const std::string malformed[] = {
        record(name("x"), 1, "abcd", 3),
        record(name("x"), 33, from_hex("0001 0001")),
        record(name("x"), 33, from_hex("0001 0001 0001 c0ff")),
        record(name("x"), 33, from_hex("0001 0001 0001 01")),
    };
    for (const std::string& bad : malformed) {
        look_up(answer({srv(1, 1, "a"), bad, srv(1, 2, "b")}));
        EXPECT_EQ(rows(), "a=255.255.255.255:1 ");
    }

    const std::string whole = "id" + answer({srv(1, 1, "a")});
    for (size_t size = 0; size < whole.size(); ++size) {
        std::vector<char> cut(whole.begin(), whole.begin() + size);
        table.rows.clear();
        srv_parse_answer(table, {cut.data(), cut.size()});
        EXPECT_EQ(rows(), "") << size;
    }
}

TEST_F(Srv, TellsAddressesFromNames) {
    for (const char* text : {"192.0.2.1", "1.2.3.", "1.2.3.4567x"}) EXPECT_TRUE(is_ip(text)) << text;
    for (const char* text : {"", "1.2.3", "1..2.3", "1234.1.1.1", "1.2.3.x"})
        EXPECT_FALSE(is_ip(text)) << text;
    EXPECT_EQ(ipv4_text(getaddress("192.0.2.1")), "192.0.2.1");
}

}  // namespace
}  // namespace qnz::test
