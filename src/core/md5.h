// One-shot MD5, for SIP digests, the relay's authentication and key derivation.
#pragma once

#include <string>
#include <string_view>

namespace qnz {

// The 16 bytes of the digest.
std::string MD5(std::string_view data);

// Two lower-case hexadecimal digits for each byte.
std::string CvtHex(std::string_view digest);

}  // namespace qnz
