// What a far end that checks every credential finds in a request of the daemon's.
#pragma once

#include "support/digest_check.h"
#include "support/rig/rig.h"

namespace qnz::test {

// The one credential of that header, which must answer for this very request: its method, its Request-URI
// as it arrived and its body, with the password.
inline digest_params expect_answer(const sip_text& request, const std::string& header,
                                   const std::string& nonce, const std::string& login = "100",
                                   const std::string& password = "secret") {
    SCOPED_TRACE(request.text());
    const std::vector<std::string> values = request.headers(header);
    EXPECT_EQ(values.size(), 1u) << header;
    if (values.empty()) return {};
    digest_params params = parse_digest(values.front());
    EXPECT_EQ(params["username"], login);
    EXPECT_EQ(params["nonce"], nonce);
    EXPECT_EQ(digest_fault(params, {request.method(), request.uri(), request.body, password}), "");
    return params;
}

}  // namespace qnz::test
