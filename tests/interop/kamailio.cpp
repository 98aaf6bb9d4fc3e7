/*
 * Writes a routing script for Kamailio and runs the server on a reserved port. A REGISTER with a
 * good digest stores its contact, a request without a To tag is sent to the contact stored for its
 * user, and one within a dialog follows its recorded route. Tests wait for the lines that the
 * script logs, so a change to their wording breaks them.
 */
#include "interop/kamailio.h"

#include "core/text.h"
#include "support/process/device.h"

namespace qnz::test {
namespace {

// PASSWORD and CHALLENGE_FLAGS are defined by the lines that the constructor puts in front. An ACK
// passes without a challenge because SIP allows no response to it. The minimum of one second lets
// tests use registrations that expire quickly.
constexpr const char* CONFIGURATION = R"cfg(
children=1
disable_tcp=yes
auto_aliases=no
dns=no
rev_dns=no
use_dns_cache=no

loadmodule "tm.so"
loadmodule "sl.so"
loadmodule "rr.so"
loadmodule "pv.so"
loadmodule "xlog.so"
loadmodule "textops.so"
loadmodule "siputils.so"
loadmodule "usrloc.so"
loadmodule "registrar.so"
loadmodule "auth.so"
modparam("registrar", "min_expires", 1)

request_route {
    if (is_method("CANCEL")) {
        if (t_check_trans()) t_relay();
        exit;
    }
    if (is_method("REGISTER")) route(REGISTRAR);
    if (!is_method("ACK")) route(AUTHENTICATE);

    if (!has_totag()) {
        record_route();
        if (!lookup("location")) {
            sl_send_reply("404", "Not Found");
            exit;
        }
    } else if (!loose_route()) {
        if (!is_method("ACK")) {
            sl_send_reply("404", "No Route");
        } else if (t_check_trans()) {
            t_relay();
        }
        exit;
    }
    xlog("L_ERR", "relayed $rm from $fU\n");
    t_relay();
}

route[REGISTRAR] {
    if (!pv_www_authenticate("example.test", PASSWORD, "0")) {
        xlog("L_ERR", "challenged $rm from $fU\n");
        www_challenge("example.test", CHALLENGE_FLAGS);
    } else if (save("location")) {
        xlog("L_ERR", "registered $fU at $ct with $hdr(Authorization)\n");
    }
    exit;
}

route[AUTHENTICATE] {
    t_check_trans();
    # The daemon does not repeat a challenged NOTIFY.
    if (is_method("NOTIFY")) return;
    if (!pv_proxy_authenticate("example.test", PASSWORD, "0")) {
        xlog("L_ERR", "challenged $rm from $fU\n");
        proxy_challenge("example.test", CHALLENGE_FLAGS);
        exit;
    }
    consume_credentials();
}
)cfg";

}  // namespace

kamailio::kamailio(digest_form form) {
    // The comparison prints as 1 for qop and 0 for plain; a 1 makes Kamailio put qop in its
    // challenges.
    const std::string defines = format("#!define PASSWORD \"%s\"\n#!define CHALLENGE_FLAGS \"%d\"\n",
                                       PASSWORD, form == digest_form::qop);
    process_.dir.write("kamailio.cfg", defines + CONFIGURATION);
    start();
}

void kamailio::start() {
    const std::string& dir = process_.dir.path();
    // The file and the port outlast a stop, so a restart comes back at the same address. `-E`
    // sends the log to standard error, which `log` reads.
    process_.start({"kamailio", "-f", process_.dir.path("kamailio.cfg"), "-l", "udp:" + endpoint(), "-DD",
                    "-E", "-m", "16", "-Y", dir, "-w", dir});
    port_.expect_bound();
}

}  // namespace qnz::test
