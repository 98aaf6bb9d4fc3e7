#include "phone/call.h"

#include "core/log.h"
#include "core/settings.h"
#include "phone/app.h"

namespace qnz {
namespace {

std::string_view call_id_of(const call& c) {
    return c.dialog ? c.dialog->call_id : std::string_view();
}

int transaction_cmp(const osip_transaction_t* own, const osip_transaction_t& tr) {
    if (own != &tr) return 1;
    LOG("match a call %p to %p", own, &tr);
    return 0;
}

}  // namespace

int gateway_session::open(mgcli* client) {
    close();
    id_ = mg_create_session(client, 0);
    if (id_ < 0) return -1;
    client_ = client;
    return 0;
}

void gateway_session::close() {
    mg_close_session(client_, id_);
    client_ = nullptr;
}

call::call(line& owner) : obj_header(type_name, &owner), dtmf_pt(gi_dtmf_pt) {}

call::~call() {
    if (auto hang_up = phone_of(*this).hang_up) hang_up(*this);
    line_of(*this).cid_override.reset();
    if (contact) --contact->i_call;
}

line& line_of(const call& c) {
    return *obj_find_parent<line>(c.parent);
}

bool is_current(const call& c) {
    return line_of(c).call.get() == &c;
}

void call_use_number(call& c, contact& num) {
    if (c.contact) --c.contact->i_call;
    c.alias = &alias_of(num);
    c.contact = &num;
    ++num.i_call;
}

std::unique_ptr<call> call_take(call& c) {
    line& ln = line_of(c);
    if (is_current(c)) return std::move(ln.call);
    for (ct_session& session : ln.ct_sessions) {
        if (auto taken = klist_remove_get(session.calls, &c)) return taken;
    }
    return klist_remove_get(ln.calls, &c);
}

void call_start(call& c) {
    c.start_time = clock_wall();
    c.started = clock_now();
}

std::int64_t call_duration(const call& c) {
    return c.started ? (clock_now() - *c.started) / 1000 : 0;
}

int call_cmp(const call& a, const call& b) {
    const int order = call_id_of(a).compare(call_id_of(b));
    return (order > 0) - (order < 0);
}

int call_simple_cmp(const call& c, const call& key) {
    return &c != &key;
}

int call_search_inv_trans_cmp(const call& c, const osip_transaction_t& tr) {
    return transaction_cmp(c.inv_trans, tr);
}

int call_search_reinv_trans_cmp(const call& c, const osip_transaction_t& tr) {
    return transaction_cmp(c.reinv_trans, tr);
}

int call_dialog_uas_cmp(const call& c, const osip_message_t& request) {
    return c.dialog ? osip_dialog_match_as_uas(*c.dialog, request) : -1;
}

int call_dialog_uac_cmp(const call& c, const osip_message_t& response) {
    return c.dialog ? osip_dialog_match_as_uac(*c.dialog, response) : -1;
}

int call_contact_cmp(const call& c, const contact& num) {
    return c.contact != &num;
}

}  // namespace qnz
