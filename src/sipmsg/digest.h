// The arithmetic of digest authentication (RFC 2617 section 3.2.2). Every hash is 32 hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

namespace qnz {

std::string DigestCalcHA1(std::string_view algorithm, std::string_view username, std::string_view realm,
                          std::string_view password, std::string_view nonce, std::string_view cnonce);

std::string DigestCalcResponse(std::string_view ha1, std::string_view nonce, std::string_view nonce_count,
                               std::string_view cnonce, std::string_view qop, std::string_view method,
                               std::string_view uri, std::string_view entity_hash);

}  // namespace qnz
