// An address without a port means port 5060. The party there has a loopback address that no other test has.
#include <sys/socket.h>

#include <algorithm>

#include "support/rig/rig.h"

namespace qnz::test {
namespace {

using ::testing::StartsWith;

struct DefaultPort : scenario {
    void SetUp() override {
        const unique_fd probe(socket(AF_INET, SOCK_DGRAM, 0));
        const sock_address address(*parse_sockaddr_in(host));
        if (bind(probe.get(), address.get(), address.len) != 0) GTEST_SKIP() << "port 5060 is taken";
    }

    static std::string next_start_line(const loopback_socket& party) {
        const auto datagram = party.receive();
        return datagram ? sip_text::parse(datagram->data).start_line : "nothing";
    }

    const std::string host = format("127.%d.%d.1", far_end.port() / 256, far_end.port() % 256);
};

TEST_F(DefaultPort, IsThatOfAServer) {
    const loopback_socket server(host, SIP_DEFAULT_PORT);
    store["SIP_CONTACT0_SERVER"] = host;
    start();
    EXPECT_EQ(next_start_line(server), "REGISTER sip:" + host + " SIP/2.0");
}

TEST_F(DefaultPort, IsThatOfAnAddressDialledWithDotsOrStars) {
    const loopback_socket callee(host, SIP_DEFAULT_PORT);
    store["SIP_CONTACT0_DISABLE"] = "1";
    store["@eth0_ip"] = host + "1";
    start({"--p2p"});
    advance(1s);

    std::string starred = host;
    std::replace(starred.begin(), starred.end(), '.', '*');
    for (const std::string& digits : {host, starred}) {
        handset.dial(digits + "#");
        EXPECT_THAT(next_start_line(callee), StartsWith("INVITE sip:" + digits + "@"));
        handset.hang_up();
        EXPECT_THAT(next_start_line(callee), StartsWith("CANCEL sip:" + digits + "@"));
    }
}

}  // namespace
}  // namespace qnz::test
