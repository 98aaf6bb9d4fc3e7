#include "signalling/keepalive.h"

#include <arpa/inet.h>

#include <algorithm>

#include "core/log.h"
#include "core/settings.h"
#include "media/mgtrans.h"
#include "phone/app.h"
#include "signalling/account_requests.h"
#include "signalling/registration.h"
#include "signalling/resend.h"

namespace qnz {
namespace {

constexpr msec STUN_RETRY_PERIOD = 3'000;
constexpr msec STUN_REFRESH_PERIOD = 30'000;
constexpr size_t MAX_OPEN_STUN_REQUESTS = 4;
constexpr msec RELAY_KEEPALIVE_PERIOD = 30'000;
constexpr std::string_view CRLF_KEEPALIVE{"\r\n\0", 3};
// A keepalive leaves a moment after its timer. Without the slack it would count against the next one.
constexpr msec KEEPALIVE_SLACK = 500;

msec keepalive_period() {
    return seconds_to_msec(std::max(keepalive_exp, 1));
}

void send_crlf_keepalives(phone& ph) {
    for (const group& grp : ph.groups) {
        for (const alias& acc : grp.aliases) {
            if (acc.s_server.empty()) continue;
            msg_send(app_of(ph), CRLF_KEEPALIVE, split_host_port(acc.s_server, SIP_DEFAULT_PORT));
        }
    }
}

int phone_check_keepalive(phone& ph) {
    if (gi_no_keepalive) {
        LOG("no keepalive!");
    } else if (clock_now() - ph.last_traffic < keepalive_period() - KEEPALIVE_SLACK) {
        LOG("no need to keepalive!");
    } else {
        LOG("UDP keepalive!");
        send_crlf_keepalives(ph);
        phone_keepalive(ph);
    }
    return 1;
}

int phone_stun(phone& ph) {
    LOG("stun msg sending!");
    host_port server = split_host_port(ph.s_stun_server, STUN_PORT);
    LOG("STUN server:%s, gs_buffer:%s", ph.s_stun_server.c_str(), server.host.c_str());
    StunMsg request = stunBuildReqSimple("", false, false, 0);
    if (ph.stun_ids.size() == MAX_OPEN_STUN_REQUESTS) ph.stun_ids.erase(ph.stun_ids.begin());
    ph.stun_ids.push_back(request.msgHdr.id);
    if (auto datagram = stunEncodeMessage(request, "", true)) msg_send(app_of(ph), *datagram, server);
    return 1;
}

// Older requests are closed too: their answers would be stale.
bool close_stun_request(phone& ph, const stun_id& id) {
    auto request = std::find(ph.stun_ids.begin(), ph.stun_ids.end(), id);
    if (request == ph.stun_ids.end()) return false;
    ph.stun_ids.erase(ph.stun_ids.begin(), request + 1);
    return true;
}

void advertise(phone& ph, const StunAddress4& mapped) {
    sockaddr_in address = make_sockaddr_in(htonl(mapped.addr), mapped.port);
    ph.i_local_port = mapped.port;
    ph.s_public_addr =
        mapped.port == SIP_DEFAULT_PORT ? ipv4_text(address.sin_addr.s_addr) : endpoint_text(address);
    LOG("NAT IP:%s", endpoint_text(address).c_str());
}

int phone_relay(phone& ph) {
    if (relay_keepalive(*ph.relay) < 0) fatal_exit();
    return 1;
}

void connect_and_register(phone& ph) {
    for (group& grp : ph.groups) group_connect_mg(grp);
    for (group& grp : ph.groups) group_register(grp);
}

void subscribe(phone& ph) {
    if (!ph.i_mwi) return;
    for (group& grp : ph.groups) group_subscriber(grp);
}

}  // namespace

void phone_set_timer(phone& ph) {
    ktimer& timers = timers_of(ph);
    ktimer_set(timers, keepalive_period(), phone_check_keepalive, ph);
    if (ph.s_stun_server.empty()) {
        connect_and_register(ph);
        subscribe(ph);
    } else {
        ktimer_set(timers, STUN_RETRY_PERIOD, phone_stun, ph);
    }
    if (ph.relay) ktimer_set(timers, RELAY_KEEPALIVE_PERIOD, phone_relay, ph);
}

void phone_keepalive(phone& ph) {
    ph.last_traffic = clock_now();
}

int phone_stun_answered(phone& ph, const StunMsg& response) {
    if (!response.mappedAddress || !close_stun_request(ph, response.msgHdr.id)) return -1;
    advertise(ph, *response.mappedAddress);
    if (g_stun_ok) return 0;
    g_stun_ok = 1;
    ktimer_rearm(timers_of(ph), STUN_REFRESH_PERIOD, phone_stun, ph);
    subscribe(ph);
    connect_and_register(ph);
    return 0;
}

}  // namespace qnz
