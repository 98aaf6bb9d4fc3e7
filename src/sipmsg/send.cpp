#include "sipmsg/send.h"

#include "core/log.h"
#include "phone/app.h"

namespace qnz {
namespace {

std::optional<osip_event_t> outgoing_event(message_ptr msg) {
    if (!msg) return std::nullopt;
    auto event = osip_new_outgoing_sipmessage(std::move(msg));
    if (!event) LOG(" new out going sip message error!");
    return event;
}

int queue_event(osip_transaction_t& tr, osip_event_t event) {
    event.transactionid = tr.transactionid;
    return osip_transaction_add_event(tr, std::move(event));
}

}  // namespace

osip_transaction_t* sip_send_request(phone& ph, message_ptr request) {
    auto event = outgoing_event(std::move(request));
    if (!event) return nullptr;

    osip_transaction_t* tr =
        osip_transaction_init(ph.osip, event->type == SND_REQINVITE ? ICT : NICT, *event->sip);
    if (!tr) {
        LOG("transaction init error!");
        return nullptr;
    }
    osip_transaction_set_your_instance(*tr, &app_of(ph));
    queue_event(*tr, std::move(*event));
    return tr;
}

int sip_send_response(osip_transaction_t& tr, message_ptr response) {
    auto event = outgoing_event(std::move(response));
    return event ? queue_event(tr, std::move(*event)) : -1;
}

}  // namespace qnz
