// Media-gateway address texts, and connections to them.
#pragma once

#include <optional>
#include <string_view>

#include "core/address.h"
#include "core/clock.h"
#include "core/unique_fd.h"

namespace qnz {

constexpr std::uint16_t MG_DEFAULT_PORT = 6221;

// The whole daemon stands still while it waits for the gateway, so no connect or exchange may take longer.
constexpr msec MG_TIMEOUT = 2'000;

// "unix:PATH", "tcp:A.B.C.D[:PORT]", a text with a slash (a path), or "A.B.C.D[:PORT]".
std::optional<sock_address> mgcli_parse_address(std::string_view text);

// A connected, non-blocking stream socket; none on failure.
unique_fd mgcli_connect(std::string_view address);

}  // namespace qnz
