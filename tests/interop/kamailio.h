// Kamailio as a registrar and record-routing proxy that also challenges requests within a dialog.
#pragma once

#include "support/process/child_process.h"
#include "support/process/reserved_port.h"

namespace qnz::test {

enum class digest_form { plain, qop };

class kamailio {
public:
    explicit kamailio(digest_form form = digest_form::qop);

    // It keeps no registration and no nonce across a restart.
    void start();
    void stop() { process_.stop(); }

    std::string endpoint() const { return port_.endpoint(); }
    std::string uri_of(const std::string& user) const { return "sip:" + user + "@" + endpoint(); }

private:
    reserved_port port_;
    child_process process_{"kamailio"};

public:
    // Has "challenged METHOD from USER", "registered USER at CONTACT with DIGEST" and "relayed METHOD from
    // USER".
    growing_text& log = process_.err;
};

}  // namespace qnz::test
