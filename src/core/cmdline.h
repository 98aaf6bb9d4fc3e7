// Where the settings come from at start-up: first the timer keys of the configuration store, then the
// command line. What is not in the records below goes to the globals of settings.h.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/clock.h"

namespace qnz {

constexpr size_t CMD_ACCOUNTS = 4;

struct cmd_config {
    using text = std::optional<std::string>;

    text server;
    text domain;
    text proxy;
    text obdproxy;
    text stun_server;
    text portfwd;
    text lport;
    text ui;
    text mg;
    text forward;
    text forward_type;
    text expires;
    text subscribe_expiry;
    text mwi;
    text agent;

    std::array<text, CMD_ACCOUNTS> dial_digits;
    std::array<std::string, CMD_ACCOUNTS> display_name;
    std::array<std::string, CMD_ACCOUNTS> user_name;
    std::array<std::string, CMD_ACCOUNTS> password;

    text relay_server;
    text relay_user;
    text relay_passwd;
    int relay_port = 0;
    int relay_encrypt = 0;
};

// Logs and skips an option that it does not know or that lacks its argument. Passwords and keys are blanked
// in argv, so that the process list does not show them.
int parse_cmd(int argc, char** argv, cmd_config& config);

// What the store says about the SIP layers, for the application to hand on. A time of -1 is not configured.
struct store_settings {
    msec t1 = -1;
    msec t2 = -1;
    msec non_invite_lifetime = -1;
    msec invite_lifetime = -1;
    bool pound_as_alphanum = false;
};

// Also sets the no-answer and keepalive globals.
store_settings read_store_settings();

}  // namespace qnz
