#include "support/digest_check.h"

#include "core/md5.h"
#include "core/text.h"

namespace qnz::test {
namespace {

std::string hex_md5(std::string_view text) {
    return CvtHex(MD5(text));
}

std::string value(const digest_params& params, const std::string& name) {
    const auto found = params.find(name);
    return found == params.end() ? "" : found->second;
}

}  // namespace

digest_params parse_digest(std::string_view credentials) {
    digest_params params;
    credentials = trim(credentials);
    if (!istarts_with(credentials, "Digest ")) return params;
    credentials.remove_prefix(7);
    while (!credentials.empty()) {
        const size_t equals = credentials.find('=');
        if (equals == credentials.npos) break;
        std::string name(trim(credentials.substr(0, equals)));
        credentials = trim_left(credentials.substr(equals + 1));
        std::string text;
        if (credentials.starts_with('"')) {
            const size_t end = credentials.find('"', 1);
            text = credentials.substr(1, end - 1);
            credentials = end == credentials.npos ? "" : credentials.substr(end + 1);
        } else {
            text = trim(credentials.substr(0, credentials.find(',')));
            credentials = credentials.substr(std::min(credentials.find(','), credentials.size()));
        }
        for (char& byte : name) byte = static_cast<char>(std::tolower(static_cast<unsigned char>(byte)));
        params[name] = text;
        credentials = trim_left(credentials);
        if (credentials.starts_with(',')) credentials.remove_prefix(1);
    }
    return params;
}

std::string digest_fault(const digest_params& credentials, const digest_request& request) {
    if (value(credentials, "uri") != request.uri)
        return "uri \"" + value(credentials, "uri") + "\" for a request to " + std::string(request.uri);
    const std::string nonce = value(credentials, "nonce");
    const std::string cnonce = value(credentials, "cnonce");
    const std::string qop = value(credentials, "qop");
    std::string ha1 = hex_md5(value(credentials, "username") + ":" + value(credentials, "realm") + ":" +
                              std::string(request.password));
    if (iequals(value(credentials, "algorithm"), "MD5-sess")) ha1 = hex_md5(ha1 + ":" + nonce + ":" + cnonce);
    std::string a2 = std::string(request.method) + ":" + std::string(request.uri);
    if (qop == "auth-int") a2 += ":" + hex_md5(request.body);
    const std::string middle =
        qop.empty() ? nonce : nonce + ":" + value(credentials, "nc") + ":" + cnonce + ":" + qop;
    const std::string expected = hex_md5(ha1 + ":" + middle + ":" + hex_md5(a2));
    if (value(credentials, "response") != expected) return "a response that the password does not give";
    return {};
}

}  // namespace qnz::test
