// Our re-INVITEs: hold, retrieve, conference and fax.
#include <utility>

#include "core/log.h"
#include "media/line_sdp.h"
#include "media/media.h"
#include "osipparser2/sdp.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "sipmsg/auth.h"
#include "sipmsg/helpers.h"
#include "sipmsg/in_dialog.h"
#include "sipmsg/send.h"

namespace qnz {
namespace {

struct media_switch {
    const char* word;
    int (*apply)(phone&, call&);
    const char* failure;
};

// By reinvite_kind.
constexpr media_switch media_switches[] = {
    {"hold!!", phone_disable_media, "disable media error!"},
    {"retrieve!!", phone_enable_media, "enable media error!"},
    {"conference!!", phone_enable_media_conf, "enable media error!"},
    {"T38!!", phone_disable_media, "disable media error!"},
};

int switch_media(call& c, reinvite_kind kind) {
    const media_switch& step = media_switches[kind];
    LOG("%s", step.word);
    if (step.apply(phone_of(c), c) == 0) return 0;
    LOG("%s", step.failure);
    return -1;
}

sdp_ptr create_offer(call& c, reinvite_kind kind) {
    switch (kind) {
    case REINVITE_HOLD:
        return line_create_hold_sdp(*c.local_sdp);
    case REINVITE_RETRIEVE:
        return line_create_retrieve_sdp(*c.local_sdp);
    case REINVITE_CONFERENCE:
        return clone(c.local_sdp.get());
    case REINVITE_T38:
        return call_create_t38_sdp(c);
    }
    return nullptr;
}

int send_offer(call& c, reinvite_kind kind) {
    message_ptr request = is_current(c) ? build_reinvite_msg(line_of(c)) : build_reinvite_msg2(c);
    sdp_ptr offer = request ? create_offer(c, kind) : nullptr;
    if (!offer) {
        LOG("build reinvite message error!");
        return -1;
    }
    call_stamp_sdp(c, *offer);
    set_sdp_body(*request, offer.get());
    copy_call_authorization(c, *request);
    c.reinv_trans = sip_send_request(phone_of(c), std::move(request));
    if (!c.reinv_trans) return -1;

    c.alias->inv_trans = c.reinv_trans;
    c.reinv_pending = kind;
    c.i_auth_count = 0;
    if (kind == REINVITE_T38) c.audio_sdp = std::exchange(c.local_sdp, std::move(offer));
    return 0;
}

}  // namespace

int call_reinvite(call& c, reinvite_kind kind) {
    if (c.phase != call_phase::established || !c.dialog || !c.local_sdp) return -1;
    if (switch_media(c, kind) != 0) return -1;
    if (!c.reinv_trans) return send_offer(c, kind);

    c.reinv_next = kind;
    if (c.reinv_next == c.reinv_pending) c.reinv_next.reset();
    return 0;
}

int phone_reinvite(phone&, line& ln, reinvite_kind kind) {
    return ln.call ? call_reinvite(*ln.call, kind) : -1;
}

int call_reinvite_done(call& c) {
    c.reinv_trans = nullptr;
    c.reinv_pending.reset();
    c.audio_sdp.reset();
    const std::optional<reinvite_kind> next = std::exchange(c.reinv_next, std::nullopt);
    return next ? send_offer(c, *next) : 0;
}

}  // namespace qnz
