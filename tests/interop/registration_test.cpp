// The real daemon at a real registrar.
#include <gmock/gmock.h>

#include "interop/kamailio.h"
#include "support/process/device.h"

namespace qnz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(Kamailio, RegistersTheDaemonWithAndWithoutQop) {
    // The digest is computed differently with qop, so each form gets a registrar and a daemon of
    // its own.
    for (const digest_form form : {digest_form::plain, digest_form::qop}) {
        kamailio registrar(form);
        device alice("Alice", "100");
        alice.start_registered(registrar.endpoint(), "SIP_CONTACT0_EXPIRED=4\n");

        registrar.log.expect("challenged REGISTER from 100", "registered 100 at ", alice.address());
        // The short expiry makes the daemon register again soon, and this waits for that refresh.
        registrar.log.expect("registered 100");
        // The log prints the Authorization header, and a client sends a cnonce only when the
        // challenge offered qop.
        EXPECT_EQ(registrar.log.all().find("cnonce=") != std::string::npos, form == digest_form::qop);
        EXPECT_THAT(alice.handset.unread(), Not(HasSubstr("RSIP")));
        EXPECT_THAT(alice.daemon.err.all(), Not(HasSubstr(PASSWORD)));
    }
}

TEST(Kamailio, HasTheDaemonBackAfterARestart) {
    kamailio registrar;
    device alice("Alice", "100"), bob("Bob", "200");
    alice.start_registered(registrar.endpoint(), "SIP_CONTACT0_EXPIRED=10\nNON_INVITE_TS_EXP=2\n");

    registrar.stop();
    // The daemon must have noticed the outage before the registrar returns.
    alice.handset.expect("RSIP");
    registrar.start();
    alice.handset.expect("SVRD");

    bob.start_registered(registrar.endpoint());
    bob.handset.lift();
    bob.handset.send("100#");
    // Bob's call gets through only if alice's contact is stored again; otherwise the proxy answers
    // 404.
    alice.handset.expect("ci(200,Bob)", "rg1");
}

}  // namespace
}  // namespace qnz::test
