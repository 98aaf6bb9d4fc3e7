#include "sipmsg/digest.h"

#include <initializer_list>

#include "core/md5.h"
#include "core/text.h"

namespace qnz {
namespace {

std::string hash_of(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text.append(part).push_back(':');
    text.pop_back();
    return MD5(text);
}

}  // namespace

std::string DigestCalcHA1(std::string_view algorithm, std::string_view username, std::string_view realm,
                          std::string_view password, std::string_view nonce, std::string_view cnonce) {
    const std::string secret = hash_of({username, realm, password});
    // The session form hashes the 16 raw bytes, as the RFC's sample code does.
    return CvtHex(iequals(algorithm, "md5-sess") ? hash_of({secret, nonce, cnonce}) : secret);
}

std::string DigestCalcResponse(std::string_view ha1, std::string_view nonce, std::string_view nonce_count,
                               std::string_view cnonce, std::string_view qop, std::string_view method,
                               std::string_view uri, std::string_view entity_hash) {
    const std::string ha2 =
        CvtHex(iequals(qop, "auth-int") ? hash_of({method, uri, entity_hash}) : hash_of({method, uri}));
    if (qop.empty()) return CvtHex(hash_of({ha1, nonce, ha2}));
    return CvtHex(hash_of({ha1, nonce, nonce_count, cnonce, qop, ha2}));
}

}  // namespace qnz
