// Our answers to the INVITE of an incoming call.
#include "core/log.h"
#include "media/line_sdp.h"
#include "media/media.h"
#include "osipparser2/fields.h"
#include "osipparser2/sdp.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "signalling/resend.h"
#include "sipmsg/helpers.h"
#include "sipmsg/responses.h"
#include "sipmsg/route.h"
#include "sipmsg/send.h"

namespace qnz {
namespace {

// Null unless the peer's INVITE still waits for its final answer.
message_ptr build_answer(const call& c, int status) {
    if (c.phase != call_phase::alerting || !c.inv_trans || !c.inv_trans->orig_request) return nullptr;
    message_ptr response = build_response_msg(*c.inv_trans->orig_request, phone_of(c), status);
    if (!response) return nullptr;
    if (c.dialog) set_tag(*response->to, c.dialog->local_tag);
    ensure_to_tag(*response);
    if (c.contact) {
        set_contact_by_number(*response, *c.contact);
    } else {
        set_contact(*response, group_of(line_of(c)));
    }
    return response;
}

void start_media(phone& ph, call& c) {
    if (c.i_t38) {
        phone_init_t38_media(ph, c, sdp_source::local, 0);
    } else {
        phone_init_media(ph, c, sdp_source::local);
    }
}

}  // namespace

int call_connect(call& c) {
    log_print(log_stream::out, "i_sdp_flag: %d phone_connect()\n", c.i_sdp_flag);
    message_ptr response = build_answer(c, 200);
    if (!response) return -1;

    // With STUN, and for a late offer, it is the ACK that starts the media.
    phone& ph = phone_of(c);
    if (c.i_sdp_flag && ph.s_stun_server.empty()) start_media(ph, c);
    if (c.i_sdp_flag && !ph.s_stun_server.empty()) c.media_at_ack = deferred_media::start;

    sdp_set_zudoze_key(c.local_sdp.get(), c.remote_sdp.get());
    LOG("%s", to_text(c.local_sdp.get()).c_str());
    set_sdp_body(*response, c.local_sdp.get());
    if (sip_send_response(*c.inv_trans, std::move(response)) != 0) return -1;
    c.phase = call_phase::established;
    rerecv_remember_invite(ph, *c.inv_trans->orig_request);
    return 0;
}

int call_unanswer(call& c, int status) {
    message_ptr response = build_answer(c, status);
    if (!response || sip_send_response(*c.inv_trans, std::move(response)) != 0) return -1;
    if (status >= 200) c.phase = call_phase::ended;
    return 0;
}

int phone_connect(phone&, line& ln) {
    return ln.call ? call_connect(*ln.call) : -1;
}

int phone_unanswer(phone&, line& ln, int status) {
    return ln.call ? call_unanswer(*ln.call, status) : -1;
}

int forward_process(osip_transaction_t& tr, const alias& acc, const osip_message_t& invite) {
    message_ptr response = build_3xx_msg(invite, acc, 302);
    if (!response) return -1;

    // All answers to one request carry the same tag (RFC 3261 section 8.2.6.2).
    call* waiting = phone_search_call_by_inv_trans(phone_of(acc), tr);
    if (waiting && waiting->dialog) set_tag(*response->to, waiting->dialog->local_tag);
    ensure_to_tag(*response);
    if (sip_send_response(tr, std::move(response)) != 0) return -1;
    if (waiting) waiting->phase = call_phase::ended;
    return 0;
}

}  // namespace qnz
