// The start-up order and the main loop.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/cmdline.h"
#include "phone/app.h"

namespace qnz {

// Where names are resolved.
struct resolver_files {
    std::string conf = "/etc/resolv.conf";
    std::string hosts = "/etc/hosts";
    std::optional<std::uint16_t> port;  // of the name servers, when it is not 53
};

// Reads the store's timer keys and hands them to the SIP layers.
void set_osip_default_value();

int app_init(app& ap, const cmd_config& config, const resolver_files& files = {});

// One pass of the main loop, which sleeps no longer than `max_wait`.
void app_run_once(app& ap, msec max_wait = std::numeric_limits<msec>::max());
[[noreturn]] void app_run(app& ap);

}  // namespace qnz
