#include "core/resolv.h"

#include <gmock/gmock.h>

#include <set>

#include "core/text.h"
#include "support/log_capture.h"
#include "support/name_server.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

namespace qnz::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

std::string shown(std::optional<in_addr_t> address) {
    return address ? ipv4_text(*address) : "failed";
}

struct Resolver : testing::Test {
    Resolver() {
        const std::string hosts =
            dir.write("hosts", "#10.0.0.1 off\n::1 six\n127.0.0.1\tfixed second\n10.0.0.2 " +
                                   std::string(90, 'x') + "\n");
        res.server_port = server.port();
        EXPECT_EQ(resolver_start(res, dir.write("conf", name_server::RESOLV_CONF), hosts), 0);
        ksock_register(socks, res.fd.get(), resolv_send, resolv_recv, resolv_error, res);
        clock.add_peer([this] { return server.serve(); });
    }

    void ask(std::string_view name) {
        resolver_go(res, name, [this](auto address) { results.push_back(shown(address)); });
    }

    void settle(int passes = 10) {
        while (passes--) {
            resolver_run(res, socks);
            ksock_run(socks, 0);
        }
    }

    std::string cached(std::string_view name) { return ipv4_text(resolver_lookup(res, name)); }

    // Answers that are each wrong in one detail.
    void forge_answers(const dns_query& query) {
        const std::string right = dns_answer(query, "10.6.6.6");
        loopback_socket().send(right, query.from);
        loopback_socket("127.0.0.2", server.port()).send(right, query.from);
        dns_query other_id = query, other_name = query;
        other_id.id ^= 0x20;
        other_name.name[0] = 'x';
        std::string not_a_response = right;
        not_a_response[2] &= 0x7f;
        for (const std::string& packet :
             {dns_answer(other_id, "10.6.6.6"), dns_answer(other_name, "10.6.6.6"), not_a_response,
              dns_answer(query, "", "alias.only"), right.substr(0, right.size() - 1), std::string()}) {
            server.socket.send(packet, query.from);
        }
    }

    test_clock clock;
    log_capture log;
    temp_dir dir;
    name_server server;
    resolver res;
    ksock_list socks;
    std::vector<std::string> results;
};

TEST_F(Resolver, ReadsTheFirstTenNameServers) {
    std::string conf = "search x\nnameserver ::1\nnameserver 127.0.0.99" + std::string(78, ' ') + "\n";
    for (int i = 1; i <= 12; ++i) conf += format("NameServer\t127.0.1.%d\n", i);
    dir.write("conf", conf);
    ASSERT_EQ(resolver_read_servers(res), 0);
    ASSERT_EQ(res.servers.size(), 10u);
    EXPECT_EQ(ipv4_text(res.servers.front()), "127.0.1.1");
    EXPECT_EQ(ipv4_text(res.servers.back()), "127.0.1.10");
    EXPECT_TRUE(log.contains("the config line is too long!"));
}

TEST_F(Resolver, KnowsTheFirstNameOfEachHostsLineForEver) {
    clock.advance(86'400'000);
    settle();
    EXPECT_EQ(shown(resolver_instant_go(res, "Fixed", 5000)), "127.0.0.1");
    EXPECT_THAT(server.queries, IsEmpty());
    EXPECT_EQ(res.cache.count(), 1);
}

TEST_F(Resolver, DoesNotStartWithoutItsFiles) {
    resolver other;
    EXPECT_EQ(resolver_start(other, dir.path("none"), dir.path("hosts")), -1);
    EXPECT_EQ(resolver_start(other, dir.path("conf"), dir.path("none")), -1);
    EXPECT_EQ(resolver_start(other, dir.path("conf"), ""), 0);
    EXPECT_TRUE(other.fd);
}

TEST_F(Resolver, OneAnswerCompletesEveryQueryForTheNameAndLastsAnHour) {
    for (auto name : {"sip.test", "other.test", "sip.test"}) ask(name);
    settle();
    ASSERT_EQ(server.queries.size(), 3u);
    const dns_query& query = server.queries[0];
    EXPECT_EQ(server.queries[2].id, query.id) << "a second id would double a forger's chances";
    server.socket.send(dns_answer(query, "10.0.0.7", "real.test"), query.from);
    settle();
    EXPECT_THAT(results, ElementsAre("10.0.0.7", "10.0.0.7"));

    clock.advance(3'600'000);
    settle();
    EXPECT_EQ(cached("sip.test"), "10.0.0.7");
    clock.advance(1);
    settle();
    EXPECT_EQ(cached("sip.test"), "0.0.0.0");
}

TEST_F(Resolver, AsksOnceAndGivesUpAfterAMinute) {
    ask("silent.test");
    ask(std::string(300, 'x'));
    EXPECT_EQ(resolver_get_timeout(res), 0);
    settle();
    clock.advance(59'999);
    settle();
    EXPECT_THAT(results, IsEmpty());
    EXPECT_EQ(resolver_get_timeout(res), 1);
    clock.advance(1);
    settle();
    EXPECT_THAT(results, ElementsAre("failed", "failed"));
    EXPECT_EQ(server.queries.size(), 1u);
    EXPECT_EQ(resolver_get_timeout(res), -1);
}

TEST_F(Resolver, IgnoresForgedAnswers) {
    ask("sip.test");
    settle();
    const dns_query query = server.queries.at(0);
    forge_answers(query);
    server.socket.send(dns_answer(query, "10.0.0.7"), query.from);
    settle();
    EXPECT_THAT(results, ElementsAre("10.0.0.7"));
    EXPECT_EQ(cached("xip.test"), "0.0.0.0");
}

TEST_F(Resolver, QueryIdsFollowNoFixedStep) {
    for (int i = 0; i < 8; ++i) ask("sip" + std::to_string(i) + ".test");
    settle();
    std::set<std::uint16_t> steps;
    for (size_t i = 1; i < 8; ++i) steps.insert(server.queries.at(i).id - server.queries[i - 1].id);
    EXPECT_GT(steps.size(), 3u);
}

TEST_F(Resolver, AFloodOfNamesStaysBoundedAndLocksNobodyOut) {
    for (int i = 0; i < RESOLVER_MAX_WAITS; ++i) ask("silent.test");
    for (int i = 0; i <= RESOLVER_MAX_LEARNED; ++i) {
        const std::string name = format("h%d.test", i);
        server.hosts[name] = "10.0.0.7";
        ask(name);
        settle(3);
    }
    EXPECT_EQ(results.front(), "failed");
    EXPECT_EQ(results.back(), "10.0.0.7");
    EXPECT_EQ(res.cache.count(), RESOLVER_MAX_LEARNED + 1);
    EXPECT_EQ(cached("fixed"), "127.0.0.1");
}

TEST_F(Resolver, BlockingLookupUsesNameServersWrittenLaterAndCaches) {
    server.hosts["sip.test"] = "10.0.0.7";
    dir.write("conf", "");
    resolver_read_servers(res);
    EXPECT_EQ(shown(resolver_instant_go(res, "sip.test.", 5000)), "failed");
    dir.write("conf", name_server::RESOLV_CONF);
    resolver_read_servers(res);
    EXPECT_EQ(shown(resolver_instant_go(res, "sip.test.", 5000)), "10.0.0.7");
    EXPECT_EQ(cached("sip.test."), "10.0.0.7");
}

TEST_F(Resolver, BlockingLookupEndsOnTimeHoweverManyForgeriesCome) {
    clock.add_peer([this] {
        clock.advance(1000);
        forge_answers(server.queries.at(0));
        return true;
    });
    const msec start = clock_now();
    EXPECT_EQ(shown(resolver_instant_go(res, "sip.test", 5000)), "failed");
    EXPECT_EQ(clock_now() - start, 5000);
    EXPECT_TRUE(log.contains(" resolve timeout"));
}

TEST_F(Resolver, DatagramsWaitForTheirHostInOrder) {
    loopback_socket sender, gone, receiver;
    for (int fd : {sender.fd(), gone.fd()}) ksock_register(socks, fd, ksock_send_next, nullptr, nullptr, res);
    auto send = [&](int fd, const char* text, const char* host) {
        return ksock_dns_sendto(socks, fd, text, host, receiver.port(), res);
    };
    server.hosts["sip.test"] = "127.0.0.1";
    send(sender.fd(), "second", "sip.test");
    send(gone.fd(), "orphan", "sip.test");
    send(sender.fd(), "lost", "silent.test");
    send(sender.fd(), "third", "sip.test");
    send(sender.fd(), "first", "fixed");
    ksock_unregister(socks, gone.fd());
    EXPECT_EQ(send(gone.fd(), "refused", "fixed"), -1);
    settle();
    clock.advance(60'000);
    settle();
    while (auto datagram = receiver.receive()) results.push_back(datagram->data);
    EXPECT_THAT(results, ElementsAre("first", "second", "third"));
}

}  // namespace
}  // namespace qnz::test
