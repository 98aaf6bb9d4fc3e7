#include "sipmsg/auth.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/md5.h"
#include "core/settings.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "phone/alias.h"
#include "phone/call.h"
#include "sipmsg/compose.h"
#include "sipmsg/digest.h"
#include "sipmsg/helpers.h"

namespace qnz {
namespace {

// Every credential is computed afresh, with a cnonce of its own.
constexpr std::string_view NONCE_COUNT = "00000001";

std::string_view choose_qop(std::string_view options) {
    if (istarts_with(options, "auth-int")) return "auth-int";
    return istarts_with(options, "auth") ? "auth" : "";
}

std::string uri_text(const osip_message_t& request, const contact& num, digest_uri form) {
    if (form == digest_uri::server) return "sip:" + alias_of(num).s_server;
    const std::string_view user = uri_user(request.to);
    return format("sip:%.*s%s%.*s", SV_ARG(user), user.empty() ? "" : "@", SV_ARG(uri_host(request.to)));
}

// For what goes back to the server exactly as it was given.
std::string in_quotes(std::string_view text) {
    return format("\"%.*s\"", SV_ARG(text));
}

const osip_authorization_t* add_auth(osip_list_t& list, authorization_ptr credentials) {
    const osip_authorization_t* added = credentials.get();
    if (!added) LOG("create auth error!");
    list_prepend(list, std::move(credentials));
    return added;
}

digest_uri form_for(const call* c) {
    return c ? digest_uri::to : digest_uri::server;
}

}  // namespace

bool is_challenge(const osip_message_t& response) {
    const bool asks = response.status_code == 401 || response.status_code == 407;
    return asks && (first_item<osip_www_authenticate_t>(response.www_authenticates) ||
                    first_item<osip_proxy_authenticate_t>(response.proxy_authenticates));
}

authorization_ptr create_auth(const osip_www_authenticate_t* challenge, const osip_message_t& request,
                              const contact& num, digest_uri form) {
    if (!challenge) return nullptr;
    const std::string algorithm = unq(view_of(challenge->algorithm));
    const std::string realm = unq(view_of(challenge->realm));
    const std::string nonce = unq(view_of(challenge->nonce));
    const std::string opaque = unq(view_of(challenge->opaque));
    const std::string_view qop = choose_qop(unq(view_of(challenge->qop_options)));
    const std::string cnonce = qop.empty() ? "" : format("%08x", static_cast<unsigned>(clock_wall()));
    const std::string uri = uri_text(request, num, form);

    const std::string ha1 = DigestCalcHA1(algorithm, num.s_login, realm, num.s_password, nonce, cnonce);
    const std::string response = DigestCalcResponse(ha1, nonce, NONCE_COUNT, cnonce, qop, sip_method(request),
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
    if (!qop.empty()) {
        set_field(credentials->message_qop, qop);
        set_field(credentials->cnonce, in_quotes(cnonce));
        set_field(credentials->nonce_count, NONCE_COUNT);
    }
    return credentials;
}

int add_www_auth(osip_message_t& request, call* c, contact& num, const osip_www_authenticate_t* challenge) {
    const auto* added = add_auth(request.authorizations, create_auth(challenge, request, num, form_for(c)));
    if (!added) return -1;
    if (c) c->www_auth = clone(added);
    num.www_auth = clone(added);
    return 0;
}

int add_proxy_auth(osip_message_t& request, call* c, contact& num, const osip_www_authenticate_t* challenge) {
    const auto* added =
        add_auth(request.proxy_authorizations, create_auth(challenge, request, num, form_for(c)));
    if (!added) return -1;
    if (c) c->proxy_auth = clone(added);
    num.proxy_auth = clone(added);
    return 0;
}

int add_www_auth2(osip_message_t& request, const contact& num, const osip_www_authenticate_t* challenge) {
    return add_auth(request.authorizations, create_auth(challenge, request, num, digest_uri::to)) ? 0 : -1;
}

int add_proxy_auth2(osip_message_t& request, const contact& num, const osip_www_authenticate_t* challenge) {
    return add_auth(request.proxy_authorizations, create_auth(challenge, request, num, digest_uri::to)) ? 0
                                                                                                        : -1;
}

void copy_call_authorization(const call& c, osip_message_t& request) {
    if (!gi_auth_mode) return;
    if (c.proxy_auth) {
        list_prepend(request.proxy_authorizations, clone(c.proxy_auth.get()));
    } else {
        list_prepend(request.authorizations, clone(c.www_auth.get()));
    }
}

}  // namespace qnz
