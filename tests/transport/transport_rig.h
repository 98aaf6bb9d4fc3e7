// A phone with the number 100 and a SIP socket, whose datagrams a far end sees. Nothing runs the transaction
// layer, so whatever passes the filters stays there to be counted.
#pragma once

#include <gtest/gtest.h>

#include "core/settings.h"
#include "osip2/sip_text.h"
#include "phone/app.h"
#include "signalling/resend.h"
#include "support/log_capture.h"
#include "support/loopback_socket.h"
#include "support/test_clock.h"
#include "transport/transport.h"

namespace qnz::test {

class transport_rig : public testing::Test {
protected:
    transport_rig() {
        group& grp = klist_push_back(ph.groups, std::make_unique<group>(ph));
        alias& acc = klist_push_back(grp.aliases, std::make_unique<alias>(grp));
        contact& num = klist_push_back(acc.contacts, std::make_unique<contact>(acc));
        num.s_dial_digits = "100";
        num.s_password = "Key";
        acc.s_server = endpoint_text(far_end.address());
        use_socket(sip_socket.fd());
    }
    ~transport_rig() override { settings_reset(); }

    void use_socket(int fd) {
        ph.sock = fd;
        ksock_register(ap.socks, fd, transport_send, transport_recv, transport_error, ap);
    }

    // Lets the time pass, and gives what the far end got meanwhile.
    std::vector<std::string> run(msec time = 0) {
        constexpr msec STEP = 100;
        for (msec left = time; left >= 0; left -= STEP) {
            ktimer_run(ap.timers);
            for (int cycle = 0; cycle < 3; ++cycle) ksock_run(ap.socks, 0);
            if (left > 0) clock.advance(STEP);
        }
        std::vector<std::string> got;
        while (auto datagram = far_end.receive()) got.push_back(datagram->data);
        return got;
    }

    std::vector<std::string> send(std::string_view data) {
        msg_send(ap, data, far_address());
        return run();
    }

    std::vector<std::string> receive(std::string_view data) {
        far_end.send(data, sip_socket.address());
        return run();
    }

    host_port far_address() const { return {"127.0.0.1", far_end.port()}; }
    int transactions() const {
        return ph.osip.transactions[IST].count() + ph.osip.transactions[NIST].count();
    }

    log_capture log;
    test_clock clock;
    loopback_socket sip_socket, far_end;
    app ap;
    phone& ph = ap.phone;
};

}  // namespace qnz::test
