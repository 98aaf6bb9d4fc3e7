// A digest challenge that later requests go on answering. Each request gets a credential of its own, with
// the nonce counted once more (RFC 2617 section 3.2.2), so the count is kept beside the challenge.
#pragma once

#include <cstdint>
#include <memory>

#include "osipparser2/handles.h"

namespace qnz {

struct digest_challenge {
    challenge_ptr challenge;        // WWW-Authenticate or Proxy-Authenticate, as received
    std::uint32_t nonce_count = 0;  // of the credentials made for it so far
};

// A call and its number may both answer one challenge; they then count its nonce together, since a server
// refuses a count that it has seen before.
using kept_challenge = std::shared_ptr<digest_challenge>;

}  // namespace qnz
