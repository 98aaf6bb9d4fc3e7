#include "osip2/transaction.h"

#include "core/text.h"
#include "osip2/fsm.h"
#include "osipparser2/fields.h"

namespace qnz {
namespace {

transaction_id next_transaction_id = 1;

template <class Callback, size_t Count>
int set_slot(std::array<Callback, Count>& slots, int index, Callback callback) {
    if (index < 0 || index >= static_cast<int>(Count)) return -1;
    slots[index] = callback;
    return 0;
}

int copy_matching_headers(osip_transaction_t& tr, const osip_message_t& request) {
    tr.topvia = clone(top_via(request));
    tr.from = clone(request.from);
    tr.to = clone(request.to);
    tr.callid = clone(request.call_id);
    tr.cseq = clone(request.cseq);
    if (!tr.topvia || !tr.topvia->protocol || !tr.from || !tr.to || !tr.callid || !tr.cseq) return -1;
    tr.branch = find_param(tr.topvia->via_params, "branch");
    return 0;
}

void create_context(osip_transaction_t& tr, const osip_message_t& request) {
    const bool reliable = istarts_with(tr.topvia->protocol, "TCP");
    switch (tr.ctx_type) {
    case ICT:
        tr.ict_context = osip_ict_init(request, reliable);
        break;
    case IST:
        tr.ist_context = osip_ist_init(reliable);
        break;
    case NICT:
        tr.nict_context = osip_nict_init(request, reliable);
        break;
    case NIST:
        tr.nist_context = osip_nist_init(reliable);
        break;
    }
}

std::optional<osip_fsm_type_t> kind_started_by(const osip_event_t& event) {
    const std::string_view method = sip_method(*event.sip);
    if (method.empty() || method != cseq_method(*event.sip)) return std::nullopt;
    if (event.type == RCV_REQUEST) return NIST;
    if (event.type == SND_REQUEST) return NICT;
    // A method such as "INVITEX" makes an INVITE event, which no machine would take as its first.
    if (event.type == RCV_REQINVITE && method == "INVITE") return IST;
    if (event.type == SND_REQINVITE && method == "INVITE") return ICT;
    return std::nullopt;
}

}  // namespace

osip_t::osip_t() {
    osip_library_ready();
}

void osip_set_application_context(osip_t& osip, obj_header* context) {
    osip.application_context = context;
}

obj_header* osip_get_application_context(const osip_t& osip) {
    return osip.application_context;
}

void osip_set_cb_send_message(osip_t& osip, osip_send_callback callback) {
    osip.cb_send_message = callback;
}

int osip_set_message_callback(osip_t& osip, int type, osip_message_callback callback) {
    return set_slot(osip.message_callbacks, type, callback);
}

int osip_set_kill_transaction_callback(osip_t& osip, int kind, osip_kill_callback callback) {
    return set_slot(osip.kill_callbacks, kind, callback);
}

int osip_set_transport_error_callback(osip_t& osip, int kind, osip_transport_error_callback callback) {
    return set_slot(osip.transport_error_callbacks, kind, callback);
}

osip_transaction_t* osip_transaction_init(osip_t& osip, osip_fsm_type_t kind, const osip_message_t& request) {
    if (!request.call_id || !request.call_id->number) return nullptr;
    auto tr = std::make_unique<osip_transaction_t>(osip, kind, next_transaction_id++, first_state_of(kind));
    if (copy_matching_headers(*tr, request) != 0) return nullptr;
    create_context(*tr, request);
    fsm_touch(*tr);
    return &klist_push_back(osip.transactions[kind], std::move(tr));
}

osip_transaction_t* osip_create_transaction(osip_t& osip, osip_event_t& event) {
    if (!event.sip) return nullptr;
    const auto kind = kind_started_by(event);
    osip_transaction_t* tr = kind ? osip_transaction_init(osip, *kind, *event.sip) : nullptr;
    if (tr) event.transactionid = tr->transactionid;
    return tr;
}

std::unique_ptr<osip_transaction_t> osip_remove_transaction(osip_t& osip, const osip_transaction_t& tr) {
    fsm_touch(tr);
    return klist_remove_get(osip.transactions[tr.ctx_type], &tr);
}

void osip_transaction_free(osip_transaction_t& tr) {
    osip_remove_transaction(tr.config, tr);
}

void osip_transaction_set_your_instance(osip_transaction_t& tr, obj_header* instance) {
    tr.your_instance = instance;
}

obj_header* osip_transaction_get_your_instance(const osip_transaction_t& tr) {
    return tr.your_instance;
}

void osip_transaction_set_in_socket(osip_transaction_t& tr, int fd) {
    tr.in_socket = fd;
}

void osip_transaction_set_out_socket(osip_transaction_t& tr, int fd) {
    tr.out_socket = fd;
}

std::optional<host_port> osip_transaction_get_destination(const osip_transaction_t& tr) {
    if (tr.ict_context) return tr.ict_context->destination;
    if (tr.nict_context) return tr.nict_context->destination;
    return std::nullopt;
}

int osip_transaction_add_event(osip_transaction_t& tr, osip_event_t event) {
    event.transactionid = tr.transactionid;
    fsm_touch(tr);
    return osip_fifo_add(tr.transactionff, std::move(event));
}

void osip_transaction_cancelled(osip_transaction_t& tr) {
    fsm_touch(tr);
    if (!tr.timer_unanswered.running()) tr.timer_unanswered.start(clock_now());
}

}  // namespace qnz
