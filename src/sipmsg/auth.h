// Digest credentials (RFC 2617) for challenged requests.
#pragma once

#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

// What the credential's uri names: the account's server, or the user and host of the request's To.
enum class digest_uri { server, to };

authorization_ptr create_auth(const osip_www_authenticate_t* challenge, const osip_message_t& request,
                              const contact& num, digest_uri form);

// These keep a copy in the number, and in the call when there is one. A call selects digest_uri::to.
int add_www_auth(osip_message_t& request, call* c, contact& num, const osip_www_authenticate_t* challenge);
int add_proxy_auth(osip_message_t& request, call* c, contact& num, const osip_www_authenticate_t* challenge);

// These keep no copy, and use digest_uri::to.
int add_www_auth2(osip_message_t& request, const contact& num, const osip_www_authenticate_t* challenge);
int add_proxy_auth2(osip_message_t& request, const contact& num, const osip_www_authenticate_t* challenge);

// Adds the credentials that were accepted earlier in the call.
void copy_call_authorization(const call& c, osip_message_t& request);

// How often in a row a request is sent again with credentials.
constexpr int MAX_AUTH_RETRIES = 5;

// A 401 or 407 that says how to authenticate. One without WWW-Authenticate or Proxy-Authenticate can be
// answered with nothing (RFC 3261 section 22), and so is a refusal like any other.
bool is_challenge(const osip_message_t& response);

}  // namespace qnz
