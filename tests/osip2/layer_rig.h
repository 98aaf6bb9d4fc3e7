// The transaction layer under a main loop of its own, with everything that leaves it written down.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "osip2/transaction.h"
#include "osipparser2/msg_write.h"
#include "sip_text.h"
#include "support/test_clock.h"

namespace qnz::test {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

struct layer_rig : testing::Test {
    layer_rig() {
        current = this;
        log_use([](log_stream, std::string_view text) { current->log += text; });
        osip_set_cb_send_message(osip, on_send);
        for (int type = 0; type < OSIP_MESSAGE_CALLBACK_COUNT; ++type) {
            osip_set_message_callback(osip, type, on_message);
        }
        for (int kind = 0; kind < OSIP_KIND_COUNT; ++kind)
            osip_set_kill_transaction_callback(osip, kind, on_kill);
    }

    ~layer_rig() override {
        log_use(nullptr);
        reset_osip_timer_values();
        settings_reset();
    }

    osip_transaction_t* start(osip_event_t event) {
        osip_transaction_t* tr = osip_create_transaction(osip, event);
        if (tr) osip_transaction_add_event(*tr, std::move(event));
        return tr;
    }

    osip_transaction_t& send(const sip_text& request) {
        osip_transaction_t* tr = start(request.outgoing());
        execute();
        return *tr;
    }

    // The transaction that took the message, if any.
    osip_transaction_t* receive(const sip_text& msg) {
        osip_event_t event = msg.received();
        osip_transaction_t* tr = osip_find_transaction(osip, event);
        if (osip_find_transaction_and_add_event(osip, event) != 0) tr = start(std::move(event));
        execute();
        return tr;
    }

    void respond(osip_transaction_t& tr, const sip_text& response) {
        osip_transaction_add_event(tr, response.outgoing());
        execute();
    }

    void execute() {
        for (auto run : {osip_ict_execute, osip_nict_execute, osip_ist_execute, osip_nist_execute}) run(osip);
    }

    // Sleeps exactly as long as the layer asks, so that a wrong delay shows as a wrong time.
    void advance(msec delay) {
        const msec end = clock.now() + delay;
        while (clock.now() < end) {
            clock.advance(std::min(osip_timers_gettimeout(osip), end - clock.now()));
            osip_timers_ict_execute(osip);
            osip_timers_ist_execute(osip);
            osip_timers_nict_execute(osip);
            osip_timers_nist_execute(osip);
            execute();
        }
    }

    // Forgets what has happened, and counts time from now.
    void restart_record() {
        origin = clock.now();
        sent.clear();
        sent_at.clear();
        ended_at.clear();
        callbacks.clear();
    }

    static int on_send(osip_transaction_t&, osip_message_t& msg, host_port to) {
        current->sent.push_back(to_text(&msg));
        current->sent_at.push_back(clock_now() - current->origin);
        current->destination = format("%s:%d", to.host.c_str(), to.port);
        return current->send_result;
    }

    static void on_message(int type, osip_transaction_t& tr, osip_message_t&) {
        current->callbacks.push_back(type);
        if (current->handler) current->handler(type, tr);
    }

    static void on_kill(int kind, osip_transaction_t& tr) {
        EXPECT_EQ(kind, tr.ctx_type);
        EXPECT_EQ(tr.state, terminated_state_of(tr.ctx_type));
        current->ended_at.push_back(clock_now() - current->origin);
    }

    static inline layer_rig* current;
    test_clock clock;
    osip_t osip;
    std::function<void(int type, osip_transaction_t&)> handler;
    int send_result = 0;

    msec origin = clock.now();
    std::vector<std::string> sent;
    std::vector<msec> sent_at, ended_at;
    std::vector<int> callbacks;
    std::string destination;  // of the last message
    std::string log;
};

// A request that no earlier one matches.
inline sip_text fresh(const std::string& method, const std::string& via = "SIP/2.0/UDP 192.0.2.1") {
    static int count = 0;
    return {.method = method, .via = via + ";branch=z9hG4bKn" + std::to_string(++count)};
}

}  // namespace qnz::test
