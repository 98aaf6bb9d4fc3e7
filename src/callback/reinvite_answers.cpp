// The outcome of a re-INVITE of ours.
#include "callback/own_requests.h"
#include "core/log.h"
#include "media/media.h"
#include "osipparser2/fields.h"
#include "osipparser2/sdp.h"
#include "signalling/calls.h"

namespace qnz {
namespace {

constexpr int NOT_ACCEPTABLE_HERE = 488;

bool is_audible(const call& c) {
    return is_current(c) && line_of(c).state == LS_CONNECTED;
}

void return_to_audio(call& c) {
    c.i_t38 = false;
    if (c.audio_sdp) c.local_sdp = std::move(c.audio_sdp);
    if (is_audible(c)) phone_enable_media(phone_of(c), c);
}

int switch_to_fax(call& c, sdp_ptr answer) {
    const sdp_media_t* image = find_media(answer.get(), "image");
    if (!image || media_port(image) == "0") {
        return_to_audio(c);
        return 0;
    }
    phone& ph = phone_of(c);
    c.remote_sdp = std::move(answer);
    phone_close_media(ph, c);
    if (phone_open_media(ph, c) != 0 || phone_set_t38_channel_info(ph, c, 1) != 0) {
        LOG_FAILED();
        return -1;
    }
    if (is_audible(c)) phone_enable_media(ph, c);
    return 0;
}

// A call that is held or being transferred stays as it is.
void give_up(call& c) {
    if (is_current(c)) end_broken_call(c, LNE_REINVITE_FAIL);
}

}  // namespace

void reinvite_accepted(call& c, const osip_message_t& response) {
    LOG("200 response for re-INVITE");
    c.ack_cseq = cseq_number(*c.reinv_trans->orig_request);
    phone_ack(phone_of(c), c);

    const bool has_media = c.reinv_pending != REINVITE_T38 || switch_to_fax(c, sdp_in_answer(response)) == 0;
    if (!has_media) c.reinv_next.reset();
    if (call_reinvite_done(c) != 0 || !has_media) give_up(c);
}

void reinvite_failed(call& c, int status) {
    const bool declined = status == NOT_ACCEPTABLE_HERE;
    // A redirection of a re-INVITE is not followed, and leaves the session as it was (RFC 3261 section 14.1).
    const bool redirected = status >= 300 && status < 400;
    if (c.reinv_pending == REINVITE_T38 && (declined || redirected || !is_current(c))) return_to_audio(c);

    // The offer that waited makes the failed one irrelevant.
    const bool superseded = c.reinv_next.has_value();
    if (call_reinvite_done(c) != 0) return give_up(c);
    if (superseded || redirected) return;

    if (!declined) return give_up(c);
    line& ln = line_of(c);
    if (is_current(c) || klist_search_ex(ln.calls, c, call_simple_cmp))
        line_change_state(ln, LNE_INVITE_FAIL);
}

}  // namespace qnz
