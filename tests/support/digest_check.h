// What a server checks in a digest credential (RFC 2617 section 3.2.2), worked out apart from the daemon.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace qnz::test {

// The parameters of an Authorization or Proxy-Authorization value, without their quotes.
using digest_params = std::map<std::string, std::string>;
digest_params parse_digest(std::string_view credentials);

struct digest_request {
    std::string_view method;
    std::string_view uri;  // the Request-URI as it arrived
    std::string_view body;
    std::string_view password;
};

// Empty when the credential is right for the request, else what is wrong with it.
std::string digest_fault(const digest_params& credentials, const digest_request& request);

}  // namespace qnz::test
