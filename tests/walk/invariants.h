// What holds whenever the daemon is at rest, whatever came before.
#pragma once

#include <set>

#include "support/rig/rig.h"

namespace qnz::test {

// Current, queued, or with a transfer session.
std::vector<const call*> all_calls(const phone& ph);

bool is_on_hook(const line& ln);

void expect_state_fits_calls(const line& ln);
// Nobody talks into a dead line, and nobody overhears a call.
void expect_audio_fits_state(const line& ln, std::ptrdiff_t enabled_sessions);
// The peer's calls, by Call-ID: none may be forgotten without the peer being told.
void expect_calls_known(const phone& ph, const std::set<std::string>& call_ids);

}  // namespace qnz::test
