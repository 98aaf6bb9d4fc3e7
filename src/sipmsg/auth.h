// Digest credentials (RFC 2617) for challenged requests. A credential is made for one request, once that
// request is complete: its uri is the Request-URI as it leaves, its hash covers the body that goes with it,
// and its count and cnonce are its own (RFC 3261 section 22.4). What later requests answer again is the
// challenge, kept with its count.
#pragma once

#include "osipparser2/handles.h"
#include "phone/challenge.h"
#include "phone/fwd.h"

namespace qnz {

// Counts the nonce once more.
authorization_ptr create_auth(digest_challenge& kept, const osip_message_t& request, const contact& num);

// A challenge to keep. One whose nonce the phone has answered before goes on with that count, and is then
// counted together with whatever answers it already.
kept_challenge keep_challenge(phone& ph, const osip_www_authenticate_t* challenge);

// These keep the challenge in the number, and in the call when there is one.
int add_www_auth(osip_message_t& request, call* c, contact& num, const osip_www_authenticate_t* challenge);
int add_proxy_auth(osip_message_t& request, call* c, contact& num, const osip_www_authenticate_t* challenge);

// These keep the challenge in neither.
int add_www_auth2(osip_message_t& request, const contact& num, const osip_www_authenticate_t* challenge);
int add_proxy_auth2(osip_message_t& request, const contact& num, const osip_www_authenticate_t* challenge);

// Answers a kept challenge again for this request; nothing when none is kept.
void add_kept_www_auth(osip_message_t& request, const contact& num, const kept_challenge& kept);
void add_kept_proxy_auth(osip_message_t& request, const contact& num, const kept_challenge& kept);

// Answers again what the call answered before, and for an INVITE keeps what it carries for its ACK.
void copy_call_authorization(call& c, osip_message_t& request);
// The ACK of a 2xx carries the credentials of its INVITE (RFC 3261 section 13.2.2.4).
void add_invite_credentials(const call& c, osip_message_t& ack);

// The first challenge of the list that names MD5, MD5-sess or no algorithm. One with an algorithm that we
// cannot compute is passed over, for the next that the server offers (RFC 2617 section 3.2.1).
const osip_www_authenticate_t* first_answerable(const osip_list_t& challenges);

// How often in a row a request is sent again with credentials.
constexpr int MAX_AUTH_RETRIES = 5;

// A 401 or 407 that says how to authenticate in a way that we can answer. One without such a
// WWW-Authenticate or Proxy-Authenticate can be answered with nothing (RFC 3261 section 22), and so is a
// refusal like any other.
bool is_challenge(const osip_message_t& response);

}  // namespace qnz
