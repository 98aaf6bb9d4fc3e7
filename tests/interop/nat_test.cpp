// STUN and SRV lookups against real servers.
#include "interop/kamailio.h"
#include "nat/srv.h"
#include "support/log_capture.h"
#include "support/process/device.h"

namespace qnz::test {
namespace {

// The daemon registers only once it has an answer, and then no longer with the address it was given.
TEST(Coturn, TellsTheDaemonItsAddress) {
    const reserved_port port;
    child_process coturn("coturn");
    // The server reads no configuration file, answers STUN only, asks for no credentials and stays
    // on the loopback address, so nothing on the host's network takes part.
    coturn.start({"turnserver",
                  "-n",
                  "-S",
                  "-z",
                  "-L",
                  "127.0.0.1",
                  "-E",
                  "127.0.0.1",
                  "-p",
                  port.text(),
                  "-m",
                  "1",
                  "--no-tcp",
                  "--no-tls",
                  "--no-dtls",
                  "--no-cli",
                  "-l",
                  "stdout",
                  "--pidfile=pid",
                  "--db=db"});
    // Without this wait the daemon's first query could go to a port where nobody listens yet.
    port.expect_bound();

    kamailio registrar;
    device alice("Alice", "100");
    alice.start_registered(registrar.endpoint(),
                           "SIP_STUN_SERVER=" + port.endpoint() + "\nSIP_PORTFWD_GW=127.0.0.9:9\n");
    registrar.log.expect("registered 100 at <sip:" + alice.address() + ">");
}

std::string text_of(const std::optional<srv_server>& server) {
    return server ? ipv4_text(server->addr) + ":" + std::to_string(server->port) : "none";
}

TEST(Dnsmasq, NamesTheServersOfADomainByPriority) {
    const reserved_port port;
    child_process dnsmasq("dnsmasq");
    // The records are given with priorities 20, 10 and 30, so taking them in the order given would
    // not pass for sorting. The name of the second server begins with the whole name of the first,
    // which shows up a comparison that stops at the shorter name. Names under `test` are answered
    // here and not forwarded, so the unknown domain fails without a network.
    dnsmasq.start({"dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
                   "--bind-interfaces", "--listen-address=127.0.0.1", "--port=" + port.text(),
                   "--local=/test/", "--host-record=sip.example.test,127.0.0.11",
                   "--host-record=sip.example.test.backup.test,127.0.0.12",
                   "--host-record=last.example.test,127.0.0.13",
                   "--srv-host=_sip._udp.example.test,sip.example.test.backup.test,5072,20",
                   "--srv-host=_sip._udp.example.test,sip.example.test,5071,10",
                   "--srv-host=_sip._udp.example.test,last.example.test,5073,30"});
    port.expect_bound();

    log_capture log;
    srv_table table{.name_server = port.address()};
    EXPECT_EQ(text_of(getsrvadr(table, "example.test")), "127.0.0.11:5071");
    EXPECT_EQ(text_of(get_secondary_server(table)), "127.0.0.12:5072");
    EXPECT_EQ(table.rows.size(), 3U);

    // A failed lookup returns a server of zeros rather than an empty value, and the primary server
    // of the earlier domain must not remain in the table.
    EXPECT_EQ(text_of(getsrvadr(table, "unknown.test")), "0.0.0.0:0");
    EXPECT_EQ(text_of(get_primary_server(table)), "none");
}

}  // namespace
}  // namespace qnz::test
