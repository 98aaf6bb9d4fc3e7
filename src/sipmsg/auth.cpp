/*
 * Answers digest challenges and keeps them, so that later requests can answer them again. A
 * challenge enters the phone's book through keep_challenge, which hands out one shared object per
 * nonce and realm; create_auth raises the count in that object and computes the credentials for a
 * single request. The request must already have its method, uri and body, as all three go into the
 * computation. A call also keeps copies of the credentials that its INVITE carried, which
 * add_invite_credentials puts into the ACK.
 */
#include "sipmsg/auth.h"

#include <algorithm>

#include "core/log.h"
#include "core/md5.h"
#include "core/random.h"
#include "core/settings.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "phone/call.h"
#include "phone/contact.h"
#include "sipmsg/compose.h"
#include "sipmsg/digest.h"
#include "sipmsg/helpers.h"
#include "sipmsg/route.h"

namespace qnz {
namespace {

// Of the nonces that nothing answers any more, so many are remembered with their counts.
constexpr size_t NONCES_REMEMBERED = 8;

// Only the start of the list counts: "auth,auth-int" gives auth and "auth-int,auth" gives
// auth-int. The longer name is tested first because "auth" is a prefix of it. An empty result
// makes create_auth leave out qop, cnonce and count.
std::string_view choose_qop(std::string_view options) {
    if (istarts_with(options, "auth-int")) return "auth-int";
    return istarts_with(options, "auth") ? "auth" : "";
}

// New and unpredictable for each request, so that no answer can be worked out ahead (RFC 2617 section 4.9).
std::string new_cnonce() {
    const unsigned high = random_u32();
    return format("%08x%08x", high, static_cast<unsigned>(random_u32()));
}

// For what goes back to the server exactly as it was given.
std::string in_quotes(std::string_view text) {
    return format("\"%.*s\"", SV_ARG(text));
}

// The realm is compared as well, so equal nonces of two realms keep separate counts. Quotes come
// off first, so that they make no difference.
bool same_nonce(const osip_www_authenticate_t& one, const osip_www_authenticate_t& other) {
    return unq(view_of(one.nonce)) == unq(view_of(other.nonce)) &&
           unq(view_of(one.realm)) == unq(view_of(other.realm));
}

// Newest last.
void forget_old_nonces(std::vector<kept_challenge>& kept) {
    // A use count of 1 means that the book alone holds the challenge; each call or number that
    // keeps it adds one.
    const auto unheld = [](const kept_challenge& challenge) { return challenge.use_count() == 1; };
    // With 10 unheld challenges the surplus is 2 and the two oldest go; with 5 it is -3 and
    // nothing goes. The arithmetic must be signed for that.
    auto surplus = std::ranges::count_if(kept, unheld) - static_cast<std::ptrdiff_t>(NONCES_REMEMBERED);
    // Held challenges are passed over without using up the surplus, because the count is lowered
    // only after unheld has said yes.
    std::erase_if(kept, [&](const kept_challenge& challenge) { return unheld(challenge) && surplus-- > 0; });
}

int add_auth(osip_list_t& list, digest_challenge& kept, osip_message_t& request, const contact& num) {
    authorization_ptr credentials = create_auth(kept, request, num);
    if (!credentials) {
        LOG("create auth error!");
        return -1;
    }
    list_prepend(list, std::move(credentials));
    return 0;
}

int add_new_auth(osip_list_t& list, osip_message_t& request, const contact& num, const kept_challenge& kept) {
    if (!kept) {
        LOG("create auth error!");
        return -1;
    }
    return add_auth(list, *kept, request, num);
}

// Must run after the credentials were prepended, since it copies the first of each list. Other
// methods return early, so a BYE sent meanwhile does not replace what the ACK needs.
void remember_for_ack(call& c, const osip_message_t& request) {
    if (sip_method(request) != "INVITE") return;
    c.invite_www_auth = clone(first_item<osip_authorization_t>(request.authorizations));
    c.invite_proxy_auth = clone(first_item<osip_authorization_t>(request.proxy_authorizations));
}

// The two kinds of credential differ only in the list they go in and where their challenge is kept.
struct credential_kind {
    osip_list_t osip_message_t::*list;
    kept_challenge call::*in_call;
    kept_challenge contact::*in_number;
};
constexpr credential_kind WWW{&osip_message_t::authorizations, &call::www_auth, &contact::www_auth};
constexpr credential_kind PROXY{&osip_message_t::proxy_authorizations, &call::proxy_auth,
                                &contact::proxy_auth};

int answer_and_keep(const credential_kind& kind, osip_message_t& request, call* c, contact& num,
                    const osip_www_authenticate_t* challenge) {
    kept_challenge kept = keep_challenge(phone_of(num), challenge);
    // Nothing is stored until the credentials exist, so a failure leaves the earlier challenges of
    // the call and the number in place.
    if (add_new_auth(request.*kind.list, request, num, kept) != 0) return -1;
    if (c) {
        // The call and the number share one object, so an answer made through either raises the
        // count that the other goes on from.
        c->*kind.in_call = kept;
        remember_for_ack(*c, request);
    }
    num.*kind.in_number = std::move(kept);
    return 0;
}

}  // namespace

// The result points into the given list and lives no longer than it; keep_challenge makes a copy.
// A challenge without an algorithm passes, as RFC 2617 then assumes MD5.
const osip_www_authenticate_t* first_answerable(const osip_list_t& challenges) {
    for (const auto& challenge : items<osip_www_authenticate_t>(challenges)) {
        const std::string algorithm = unq(view_of(challenge.algorithm));
        if (algorithm.empty() || iequals(algorithm, "MD5") || iequals(algorithm, "MD5-sess"))
            return &challenge;
    }
    return nullptr;
}

bool is_challenge(const osip_message_t& response) {
    // Either status is accepted with either header, so a 401 that carries only a
    // Proxy-Authenticate still counts as a challenge.
    const bool asks = response.status_code == 401 || response.status_code == 407;
    return asks &&
           (first_answerable(response.www_authenticates) || first_answerable(response.proxy_authenticates));
}

authorization_ptr create_auth(digest_challenge& kept, const osip_message_t& request, const contact& num) {
    const osip_www_authenticate_t* challenge = kept.challenge.get();
    const osip_uri_t* uri_as_sent = sipmsg_uri_as_sent(request);
    // Returns before the count is raised, so a request that cannot be answered uses up no number.
    if (!challenge || !uri_as_sent) return nullptr;
    const std::string algorithm = unq(view_of(challenge->algorithm));
    const std::string realm = unq(view_of(challenge->realm));
    const std::string nonce = unq(view_of(challenge->nonce));
    const std::string opaque = unq(view_of(challenge->opaque));
    const std::string_view qop = choose_qop(unq(view_of(challenge->qop_options)));
    const std::string cnonce = qop.empty() ? "" : new_cnonce();
    // Raised before it is used, and raised even when no qop is chosen and the count is not sent. A
    // count that reaches 10 is written as 0000000a.
    const std::string nonce_count = format("%08x", static_cast<unsigned>(++kept.nonce_count));
    const std::string uri = to_text(uri_as_sent);

    const std::string ha1 = DigestCalcHA1(algorithm, num.s_login, realm, num.s_password, nonce, cnonce);
    // The uri hashed here must be the text that goes into the header below, because the server
    // computes its own response from what it reads there. A missing body is hashed as an empty
    // one.
    const std::string response = DigestCalcResponse(ha1, nonce, nonce_count, cnonce, qop, sip_method(request),
                                                    uri, CvtHex(MD5(body_of(request).value_or(""))));
    LOG("response = ***");

    authorization_ptr credentials = osip_new(osip_authorization_init);
    set_field(credentials->auth_type, "Digest");
    set_field(credentials->username, in_quotes(num.s_login));
    set_field(credentials->realm, in_quotes(realm));
    set_field(credentials->nonce, in_quotes(nonce));
    set_field(credentials->uri, quoted_string(uri));
    set_field(credentials->response, in_quotes(response));
    if (!algorithm.empty()) set_field(credentials->algorithm, algorithm);
    if (!opaque.empty()) set_field(credentials->opaque, in_quotes(opaque));
    // These three fields go together: RFC 2617 forbids cnonce and count in the answer to a
    // challenge that offers no qop.
    if (!qop.empty()) {
        set_field(credentials->message_qop, qop);
        set_field(credentials->cnonce, in_quotes(cnonce));
        set_field(credentials->nonce_count, nonce_count);
    }
    return credentials;
}

kept_challenge keep_challenge(phone& ph, const osip_www_authenticate_t* challenge) {
    if (!challenge) return nullptr;
    std::vector<kept_challenge>& book = ph.nonces.challenges;
    const auto known = std::ranges::find_if(
        book, [&](const kept_challenge& kept) { return same_nonce(*challenge, *kept->challenge); });
    if (known != book.end()) {
        // Moves the known challenge to the back, since the oldest are dropped from the front: A,
        // B, C becomes B, C, A when A comes again.
        std::rotate(known, known + 1, book.end());
        return book.back();
    }
    auto kept = std::make_shared<digest_challenge>(digest_challenge{clone(challenge)});
    // The search above dereferences the challenge of each entry, so one without a copy must not
    // get into the book.
    if (!kept->challenge) return nullptr;
    book.push_back(kept);
    // The local pointer still holds the new challenge, which therefore counts as held and cannot
    // be dropped here.
    forget_old_nonces(book);
    return kept;
}

int add_www_auth(osip_message_t& request, call* c, contact& num, const osip_www_authenticate_t* challenge) {
    return answer_and_keep(WWW, request, c, num, challenge);
}

int add_proxy_auth(osip_message_t& request, call* c, contact& num, const osip_www_authenticate_t* challenge) {
    return answer_and_keep(PROXY, request, c, num, challenge);
}

// The phone's book still remembers the challenge, so the count goes on if the same nonce returns
// before it is crowded out.
int add_www_auth2(osip_message_t& request, const contact& num, const osip_www_authenticate_t* challenge) {
    return add_new_auth(request.authorizations, request, num, keep_challenge(phone_of(num), challenge));
}

int add_proxy_auth2(osip_message_t& request, const contact& num, const osip_www_authenticate_t* challenge) {
    return add_new_auth(request.proxy_authorizations, request, num, keep_challenge(phone_of(num), challenge));
}

void add_kept_www_auth(osip_message_t& request, const contact& num, const kept_challenge& kept) {
    if (kept) add_auth(request.authorizations, *kept, request, num);
}

void add_kept_proxy_auth(osip_message_t& request, const contact& num, const kept_challenge& kept) {
    if (kept) add_auth(request.proxy_authorizations, *kept, request, num);
}

void copy_call_authorization(call& c, osip_message_t& request) {
    if (gi_auth_mode && c.contact) {
        // Answers one challenge at most: a kept proxy challenge goes before one from the server
        // itself.
        if (c.proxy_auth) {
            add_kept_proxy_auth(request, *c.contact, c.proxy_auth);
        } else {
            add_kept_www_auth(request, *c.contact, c.www_auth);
        }
    }
    // Runs even when no credentials were added above, so that the copies for the ACK follow what
    // this INVITE really carries.
    remember_for_ack(c, request);
}

// Clones are added, so the call keeps its own copies and a further ACK can be given the same
// credentials.
void add_invite_credentials(const call& c, osip_message_t& ack) {
    list_prepend(ack.authorizations, clone(c.invite_www_auth.get()));
    list_prepend(ack.proxy_authorizations, clone(c.invite_proxy_auth.get()));
}

}  // namespace qnz
