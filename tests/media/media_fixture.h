// One line with one call, connected to the stand-in gateway. No SIP is involved.
#pragma once

#include <gmock/gmock.h>

#include "core/settings.h"
#include "media/line_sdp.h"
#include "media/media.h"
#include "media/mgtrans.h"
#include "mg/mg_map.h"
#include "mgsim/gateway.h"
#include "osipparser2/sdp.h"
#include "phone/app.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

namespace qnz::test {

// The peer's description: its session lines, then these.
inline sdp_ptr peer_sdp(const std::string& media, const std::string& connection = "c=IN IP4 127.0.0.9\n") {
    sdp_ptr sdp = parse_sdp("v=0\no=peer 1 1 IN IP4 127.0.0.9\ns=-\n" + connection + "t=0 0\n" + media);
    EXPECT_TRUE(sdp) << media;
    return sdp;
}

// With plain line ends.
inline std::string text_of(const sdp_ptr& sdp) {
    std::string text = to_text(sdp.get());
    std::erase(text, '\r');
    return text;
}

inline std::string media_text_of(const sdp_ptr& sdp) {
    const std::string text = text_of(sdp);
    return sdp ? text.substr(text.find("\nm=") + 1) : "refused";
}

class media_fixture : public testing::Test {
protected:
    media_fixture() {
        gi_outband_dtmf_type = DTMF_RFC2833;
        clock.add_peer([this] { return gateway.serve(); });
        ln.mg_addr = gateway.listen(folder.path("mg")).value();
        gs_mg_watch_path = folder.path("watch");
    }

    ~media_fixture() override {
        settings_reset();
        mg_map_clear();
    }

    void connect() {
        group_connect_mg(grp);
        pass(1000);
    }

    // Connects, and gives the line a call whose channel is open.
    call& open_call() {
        if (!ln.mgcli) connect();
        ln.call = std::make_unique<call>(ln);
        EXPECT_EQ(phone_open_media(ph, *ln.call), 0);
        requests();
        return *ln.call;
    }

    void pass(msec time) {
        ksock_run(ap.socks, 0);
        clock.advance(time);
        ktimer_run(ap.timers);
    }

    std::vector<std::string> requests() {
        gateway.serve();
        return gateway.take_requests();
    }

    log_capture log;
    test_clock clock;
    temp_dir folder;
    mgsim::gateway gateway;
    app ap;
    phone& ph = ap.phone;
    group& grp = klist_push_back(ph.groups, std::make_unique<group>(ph));
    alias& acc = klist_push_back(grp.aliases, std::make_unique<alias>(grp));
    line& ln = klist_push_back(grp.lines, std::make_unique<line>(grp));
};

}  // namespace qnz::test
