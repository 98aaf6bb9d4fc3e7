// What the scenarios about accounts share: a far end that plays the registrar, and a stopwatch.
#pragma once

#include "core/md5.h"
#include "scenarios/credentials.h"
#include "support/rig/rig.h"

namespace qnz::test {

struct account_scenario : scenario {
    using duration = std::chrono::milliseconds;

    // How long a transaction outlives an error answer, and how long it waits for any answer.
    static constexpr duration TIMER_K = 5s, TIMER_F = 32s;
    static constexpr duration RETRY_AFTER_ERROR = TIMER_K + 5s, RETRY_INTERVAL = 10s;

    // The number at that place, 2 to 4, of the first account.
    void add_number(int place, const std::string& digits) {
        const std::string suffix = "_" + std::to_string(place);
        store["SIP_CONTACT0_DIAL_DIGITS" + suffix] = store["SIP_CONTACT0_LOGIN" + suffix] = digits;
        store["SIP_CONTACT0_PASSWD" + suffix] = "secret";
    }

    // Starts the daemon and gives its first REGISTER, with the greetings forgotten.
    sip_text first_register(const command_line& options = {}) {
        start(options);
        forget_texts();
        return far_end.expect("REGISTER");
    }

    // The next request of that method, which must come after exactly this time.
    sip_text expect_after(duration delay, const located_text& method, sip_peer& server) {
        const msec due = clock.now() + delay.count();
        advance(delay);
        const sip_text request = server.expect(method);
        if (!request.lines.empty() && request.time != due) {
            method.fail(method.value + " came " + std::to_string(due - request.time) + " ms early");
        }
        return request;
    }

    sip_text expect_after(duration delay, const located_text& method) {
        return expect_after(delay, method, far_end);
    }

    void grant(const sip_text& request, int seconds) {
        far_end.reply(request, 200, {{"Expires: " + std::to_string(seconds)}});
    }

    void challenge(const sip_text& request, const std::string& nonce = "n1") {
        far_end.reply(request, 401, {{R"(WWW-Authenticate: Digest realm="home", nonce=")" + nonce + '"'}});
    }

    static std::string md5(const std::string& text) { return CvtHex(MD5(text)); }

    // What a server computes from the password "secret" (RFC 2617 section 3.2.2).
    static std::string digest(const std::string& login, const std::string& nonces,
                              const std::string& request) {
        return "response=\"" + md5(md5(login + ":home:secret") + ":" + nonces + ":" + md5(request)) + '"';
    }

    // The message's lines with N for each random number, and names for the two addresses.
    std::vector<std::string> form_of(const sip_text& msg) {
        std::vector<std::string> lines = msg.lines;
        lines.insert(lines.begin(), msg.start_line);
        for (std::string& line : lines) {
            give_name(line, far_end.address(), "SERVER");
            give_name(line, daemon_address(), "DAEMON");
            for (const char* lead : {"tag=", "branch=z9hG4bK", "Call-ID: "}) hide_number(line, lead);
        }
        return lines;
    }

private:
    static void give_name(std::string& line, const std::string& address, const char* name) {
        if (const size_t at = line.find(address); at != line.npos) line.replace(at, address.size(), name);
    }

    static void hide_number(std::string& line, std::string_view lead) {
        if (line.find(lead) == line.npos) return;
        const size_t first = line.find(lead) + lead.size();
        const size_t end = std::min(line.find_first_not_of("0123456789", first), line.size());
        if (end > first) line.replace(first, end - first, "N");
    }
};

}  // namespace qnz::test
