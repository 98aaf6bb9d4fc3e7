// Finds the transaction that a message belongs to. Every datagram walks a whole list here, so a comparison
// allocates nothing and the branch rejects nearly all candidates.
#include <algorithm>

#include "core/text.h"
#include "osip2/transaction.h"
#include "osipparser2/fields.h"

namespace qnz {
namespace {

// A branch that starts with this was made by the rules of RFC 3261 and is meant to be unique.
// Others need the longer comparison of RFC 2543.
constexpr std::string_view MAGIC_COOKIE = "z9hG4bK";

bool same_text(const char* a, const char* b) {
    return view_of(a) == view_of(b);
}

// The ACK for a failed INVITE belongs to the INVITE's own transaction, so the two methods are
// treated alike when choosing a list or comparing a CSeq.
bool is_invite_or_ack(std::string_view method) {
    return method == "INVITE" || method == "ACK";
}

bool same_sent_by(const osip_via_t& a, const osip_via_t& b) {
    // A Via without a port means 5060, so a host alone equals the same host with :5060.
    const auto port = [](const osip_via_t& via) { return via.port ? via.port : "5060"; };
    return a.host && same_text(a.host, b.host) && same_text(port(a), port(b));
}

// Stricter than same_sent_by: a missing port differs from a written 5060, and the parameters have
// to agree in number, order and value. std::equal with both ends given also fails when one list is
// longer.
bool same_via(const osip_via_t& a, const osip_via_t& b) {
    const items<osip_generic_param_t> params_a(a.via_params), params_b(b.via_params);
    const auto same_param = [](const osip_generic_param_t& x, const osip_generic_param_t& y) {
        return same_text(x.gname, y.gname) && same_text(x.gvalue, y.gvalue);
    };
    return same_text(a.version, b.version) && same_text(a.protocol, b.protocol) &&
           same_text(a.host, b.host) && same_text(a.port, b.port) && same_text(a.comment, b.comment) &&
           std::equal(params_a.begin(), params_a.end(), params_b.begin(), params_b.end(), same_param);
}

bool same_call_id(const osip_call_id_t& a, const osip_call_id_t* b) {
    return b && same_text(a.number, b->number) && same_text(a.host, b->host);
}

// The numbers have to agree as text. An ACK with CSeq 1 fits an INVITE with CSeq 1, while a BYE
// fits only a BYE.
bool same_cseq(const osip_cseq_t& cseq, const osip_message_t& request) {
    const std::string_view method = view_of(cseq.method);
    return view_of(cseq.number) == cseq_number_text(request) &&
           (method == cseq_method(request) ||
            (is_invite_or_ack(method) && is_invite_or_ack(cseq_method(request))));
}

// An ACK carries the tag of our answer, which the INVITE did not have.
bool to_tag_fits(const osip_transaction_t& tr, const osip_message_t& request) {
    const std::string_view tag = tag_of(tr.to.get());
    // The exception holds only while the stored To has no tag. An ACK within a dialogue, whose
    // INVITE already had one, must carry the same tag.
    return tag == tag_of(request.to) || (tag.empty() && sip_method(request).starts_with("ACK"));
}

bool matches_rfc2543_request(const osip_transaction_t& tr, const osip_message_t& request,
                             const osip_via_t& via) {
    return same_call_id(*tr.callid, request.call_id) && to_tag_fits(tr, request) &&
           tag_of(tr.from.get()) == tag_of(request.from) && same_cseq(*tr.cseq, request) &&
           same_via(*tr.topvia, via);
}

// RFC 3261 section 17.2.3, given that the branches are the same.
bool matches_request(const osip_transaction_t& tr, const osip_message_t& request, const osip_via_t& via) {
    if (!tr.branch || !tr.branch->starts_with(MAGIC_COOKIE)) return matches_rfc2543_request(tr, request, via);
    const std::string_view method = view_of(tr.cseq->method);
    // A CANCEL has the branch of the INVITE it cancels, so the branch alone would mix them up. The
    // method keeps them apart, and only an ACK may differ from the stored INVITE.
    return same_sent_by(via, *tr.topvia) &&
           (method == cseq_method(request) || (method == "INVITE" && cseq_method(request) == "ACK"));
}

// RFC 3261 section 17.1.3, given that the branches are the same.
bool matches_response(const osip_transaction_t& tr, const osip_message_t& response) {
    // The caller's comparison also holds when both branches are missing, so an absent or empty one
    // is refused here. The CSeq method tells the answer to a CANCEL from the answer to its INVITE,
    // as both have the same branch.
    return tr.branch && !tr.branch->empty() && view_of(tr.cseq->method) == cseq_method(response);
}

osip_transaction_t* find_for_received(const klist<osip_transaction_t>& list, const osip_message_t& msg) {
    const osip_via_t* via = top_via(msg);
    if (!via) return nullptr;
    const auto branch = find_param(via->via_params, "branch");
    return klist_search(list, [&](const osip_transaction_t& tr) {
        // Two missing branches compare equal, which lets requests from old clients without a
        // branch go on to the RFC 2543 rule. The branch is tested first because it spares the
        // longer comparisons for other transactions.
        return tr.branch == branch &&
               (is_request(msg) ? matches_request(tr, msg, *via) : matches_response(tr, msg));
    });
}

// Without the magic cookie, RFC 3261 section 9.2 adds the Request-URI to the rule of repetitions.
bool matches_rfc2543_cancel(const osip_message_t& invite, const osip_message_t& cancel,
                            const osip_via_t& via) {
    // The CSeq is compared by number only, since the methods are INVITE and CANCEL.
    // osip_cancel_match has made sure that the INVITE has a Via before it is dereferenced here.
    return invite.call_id && same_call_id(*invite.call_id, cancel.call_id) &&
           tag_of(invite.to) == tag_of(cancel.to) && tag_of(invite.from) == tag_of(cancel.from) &&
           cseq_number_text(invite) == cseq_number_text(cancel) && same_via(*top_via(invite), via) &&
           invite.req_uri && cancel.req_uri && to_text(invite.req_uri) == to_text(cancel.req_uri);
}

osip_fsm_type_t kind_for(const osip_event_t& event) {
    // We are the server for a request that came in and for a response that goes out. A received
    // response gives true == false, so client; a response to send gives false == false, so server.
    const bool server = evt_is_incoming(event.type) == is_request(*event.sip);
    // The CSeq method is used because a response has no request line, yet repeats the CSeq of its
    // request.
    if (is_invite_or_ack(cseq_method(*event.sip))) return server ? IST : ICT;
    return server ? NIST : NICT;
}

}  // namespace

bool osip_cancel_match(const osip_message_t& invite, const osip_message_t& cancel) {
    const osip_via_t* ours = top_via(invite);
    const osip_via_t* via = top_via(cancel);
    if (!ours || !via || cseq_method(invite) != "INVITE") return false;
    const auto branch = find_param(via->via_params, "branch");
    // Both branches may be missing; the CANCEL is then judged by the RFC 2543 rule below.
    if (branch != find_param(ours->via_params, "branch")) return false;
    if (branch && branch->starts_with(MAGIC_COOKIE)) return same_sent_by(*via, *ours);
    return matches_rfc2543_cancel(invite, cancel, *via);
}

// Looks among INVITE server transactions only, and passes over one whose INVITE has not been run
// yet. The state is not looked at, so the transaction found may already have its final answer.
osip_transaction_t* osip_find_cancelled(const osip_t& osip, const osip_message_t& cancel) {
    return klist_search(osip.transactions[IST], [&](const osip_transaction_t& tr) {
        return tr.orig_request && osip_cancel_match(*tr.orig_request, cancel);
    });
}

osip_transaction_t* osip_find_transaction(const osip_t& osip, const osip_event_t& event) {
    if (!event.sip || cseq_method(*event.sip).empty()) return nullptr;
    const klist<osip_transaction_t>& list = osip.transactions[kind_for(event)];
    // A received message is matched by its contents, a message to send by its transaction number.
    // New outgoing events have number 0, so the caller has to set it before this search can find
    // anything.
    if (evt_is_incoming(event.type)) return find_for_received(list, *event.sip);
    if (!evt_is_outgoing(event.type)) return nullptr;
    return klist_search(
        list, [&](const osip_transaction_t& tr) { return tr.transactionid == event.transactionid; });
}

int osip_find_transaction_and_add_event(osip_t& osip, osip_event_t& event) {
    osip_transaction_t* tr = osip_find_transaction(osip, event);
    // The event is moved only after a match. On -1 the caller still owns it whole and can use it
    // for a new transaction.
    if (!tr) return -1;
    osip_transaction_add_event(*tr, std::move(event));
    return 0;
}

}  // namespace qnz
