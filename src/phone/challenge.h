// A digest challenge that later requests go on answering. Each request gets a credential of its own, with
// the nonce counted once more (RFC 2617 section 3.2.2), so the count is kept beside the challenge.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "osipparser2/handles.h"

namespace qnz {

struct digest_challenge {
    challenge_ptr challenge;        // WWW-Authenticate or Proxy-Authenticate, as received
    std::uint32_t nonce_count = 0;  // of the credentials made for it so far
};

// All that answer one nonce count it together: calls, numbers and the requests sent again with
// credentials, since a server refuses a count that it has seen before.
using kept_challenge = std::shared_ptr<digest_challenge>;

// The nonces that the phone has answered: every one that something still answers, and the last few that
// nothing does, which a server may offer again.
struct nonce_book {
    std::vector<kept_challenge> challenges;
};

}  // namespace qnz
