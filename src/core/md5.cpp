#include "core/md5.h"

#include <md5.h>

#include <cstdint>
#include <iterator>

namespace qnz {

std::string MD5(std::string_view data) {
    MD5_CTX context;
    MD5Init(&context);
    if (!data.empty()) MD5Update(&context, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    std::uint8_t digest[MD5_DIGEST_LENGTH];
    MD5Final(digest, &context);
    return {std::begin(digest), std::end(digest)};
}

std::string CvtHex(std::string_view digest) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string hex;
    for (char c : digest) {
        const auto byte = static_cast<std::uint8_t>(c);
        hex += digits[byte / 16];
        hex += digits[byte % 16];
    }
    return hex;
}

}  // namespace qnz
