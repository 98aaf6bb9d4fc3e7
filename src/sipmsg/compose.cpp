/*
 * Builds requests and the header parts they share. new_request lays down what does not depend on
 * the peer, and new_request_like adds the addresses, Call-ID and routes of an earlier request; the
 * other functions each add or make one part. Parts are created first and then moved into the
 * message, which owns them from there on. Sequence numbers come from next_cseq, directly or
 * through next_dialog_cseq, which keeps a dialog and its number in step.
 */
#include "sipmsg/compose.h"

#include <algorithm>
#include <climits>

#include "core/log.h"
#include "core/random.h"
#include "core/settings.h"
#include "core/syscfg.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "osipparser2/msg_write.h"
#include "phone/app.h"
#include "sipmsg/helpers.h"
#include "sipmsg/route.h"

namespace qnz {
namespace {

constexpr std::string_view DEFAULT_USER_AGENT = "QNZ SIP";
constexpr size_t MAX_REMOTE_PARTY_ID = 127;

}  // namespace

// Puts a backslash before quotes and backslashes, which would otherwise end the string early or
// change the next character: a"b becomes "a\"b".
std::string quoted_string(std::string_view text) {
    std::string quoted = "\"";
    for (const char byte : text) {
        if (byte == '"' || byte == '\\') quoted += '\\';
        quoted += byte;
    }
    return quoted + '"';
}

uri_ptr make_uri(std::string_view user, std::string_view host) {
    uri_ptr uri = parse_uri(format("sip:%.*s", SV_ARG(host)));
    if (!uri) {
        LOG("malformed host: %.*s", SV_ARG(host));
        // A host that does not parse gives an empty uri instead of null, so callers may
        // dereference the result without a check.
        uri = osip_new(osip_uri_init);
    }
    if (!user.empty()) set_field(uri->username, user);
    return uri;
}

from_ptr make_address(uri_ptr uri, std::string_view display_name) {
    from_ptr address = osip_new(osip_from_init);
    set_field(address->url, std::move(uri));
    if (!display_name.empty()) set_field(address->displayname, quoted_string(display_name));
    return address;
}

int next_cseq(int& counter) {
    // Adding 1 to INT_MAX would be undefined for a signed number, so the count starts again at 1.
    counter = counter < INT_MAX ? counter + 1 : 1;
    return counter;
}

// The number's counter never falls behind a dialog, since a dialog that we did not begin starts from it.
int next_dialog_cseq(call& c) {
    int& counter = c.contact->i_inv_cseq;
    int& local = c.dialog->local_cseq;
    // A negative number marks a dialog that has no count of its own yet. With the number's counter
    // at 7, local becomes 7 here and then 8, and the counter follows to 8.
    if (local < 0) local = counter;
    // With local at 20 and the counter at 8, both end at 21; with local at 3 and the counter at 8,
    // local becomes 4 and the counter stays.
    counter = std::max(counter, next_cseq(local));
    return local;
}

// The request is not complete yet: Request-URI, To, From and Call-ID are left to the caller. The
// branch begins with the fixed mark of RFC 3261, and its random rest tells this transaction from
// others.
message_ptr new_request(const phone& ph, std::string_view method, int cseq, via_form via) {
    message_ptr request = new_message();
    set_field(request->sip_method, method);
    set_field(request->sip_version, osip_protocol_version);
    add_header(*request, "CSeq", format("%d %.*s", cseq, SV_ARG(method)));
    add_header(*request, "Max-Forwards", std::to_string(ph.i_max_forwards));
    add_header(*request, "Via",
               format("SIP/2.0/UDP %s%s;branch=z9hG4bK%u", ph.s_public_addr.c_str(),
                      via == via_form::rport ? ";rport" : "", static_cast<unsigned>(random_u32())));
    add_user_agent(*request, ph);
    return request;
}

// The CSeq is the caller's and the branch is new, so this is a transaction of its own. Credentials
// are not copied, because they were computed for the earlier request alone.
message_ptr new_request_like(const osip_message_t& earlier, const phone& ph, std::string_view method,
                             int cseq) {
    message_ptr request = new_request(ph, method, cseq);
    set_field(request->req_uri, clone(earlier.req_uri));
    set_field(request->to, clone(earlier.to));
    set_field(request->from, clone(earlier.from));
    set_field(request->call_id, clone(earlier.call_id));
    list_append_clones<osip_route_t>(request->routes, earlier.routes);
    follow_route_of(earlier, *request);
    return request;
}

void set_call_id(osip_message_t& request, std::string_view number, const phone& ph) {
    set_field(request.call_id, osip_new(osip_call_id_init));
    set_field(request.call_id->number, number);
    call_id_set_host(*request.call_id, ph);
}

void prepend_header(osip_message_t& msg, std::string_view name, std::string_view value) {
    osip_ptr<osip_header_t> header = osip_new(osip_header_init);
    set_field(header->hname, name);
    set_field(header->hvalue, value);
    list_prepend(msg.headers, std::move(header));
}

void add_user_agent(osip_message_t& msg, const phone& ph) {
    add_header(msg, "User-Agent", ph.s_user_agent.empty() ? DEFAULT_USER_AGENT : ph.s_user_agent);
}

osip_contact_t& add_contact(osip_message_t& msg, std::string_view user, const phone& ph) {
    from_ptr contact = make_address(make_uri(user, ph.s_public_addr));
    // Taken before the move below, which hands over ownership but leaves the object where it is,
    // so the caller can still change the contact through it.
    osip_contact_t& added = *contact;
    list_append(msg.contacts, std::move(contact));
    return added;
}

void add_mac(osip_message_t& request) {
    if (gi_fast_crypt) add_header(request, "MAC", view_of(getsyscfg("MAC0%-")));
}

void add_remote_party_id(osip_message_t& invite, std::string_view name, std::string_view gap,
                         std::string_view user, const alias& acc) {
    // The name is quoted even when it is empty, and gap is whatever the caller wants between it
    // and the opening bracket.
    const std::string value =
        format("%s%.*s<%s>;party=calling;screen=no;privacy=off", quoted_string(name).c_str(), SV_ARG(gap),
               to_text(make_uri(user, domain_of(acc)).get()).c_str());
    add_header(invite, "Remote-Party-ID", value.substr(0, MAX_REMOTE_PARTY_ID));
}

void add_subscription_headers(osip_message_t& subscribe, const alias& acc, std::string_view event) {
    add_header(subscribe, "Event", event);
    add_header(subscribe, "Expires", std::to_string(acc.i_sub_expires));
    add_header(subscribe, "Accept", "application/simple-message-summary");
}

// The view refers to the alias's own text and must not be used after the alias is gone or changed.
std::string_view domain_of(const alias& acc) {
    return acc.s_home_domain.empty() ? acc.s_server : acc.s_home_domain;
}

}  // namespace qnz
