// One SIP call of a line. Destroying a call ends it towards its peer and closes its gateway session, so no
// owner can forget either.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/obj.h"
#include "mg/mgcli.h"
#include "osip2/dialog.h"
#include "osip2/transaction.h"
#include "osipparser2/handles.h"
#include "phone/challenge.h"
#include "phone/fwd.h"

namespace qnz {

enum call_pending { PENDING_NONE = 0, PENDING_WAITING = 1, PENDING_HELD = 2, PENDING_CONFERENCE = 4 };

enum reinvite_kind { REINVITE_HOLD = 0, REINVITE_RETRIEVE = 1, REINVITE_CONFERENCE = 2, REINVITE_T38 = 3 };

// What the peer believes, and so what it takes to end the call.
enum class call_phase {
    unannounced,  // nothing
    calling,      // our INVITE has no final answer: CANCEL
    alerting,     // the peer's INVITE has no final answer: a refusal
    established,  // BYE
    ended,        // nothing
};

// What is left for the ACK of our answer to do with the gateway channel, behind STUN.
enum class deferred_media {
    none,
    start,   // set it up and switch it on
    set_up,  // it has been switched since, and stays as it is
};

// The origin line of the call's session descriptions (RFC 3264 section 8): its session id and address stay
// those of the first, and its version goes up by one whenever a description differs from the one before.
struct sdp_origin {
    std::string sess_id;
    std::string address;
    unsigned long long version = 0;
    std::string last_sent;  // the whole text of the latest description
};

// A session at the media gateway. It is closed with its owner, and it is gone when the client is.
class gateway_session {
public:
    gateway_session() = default;
    gateway_session(const gateway_session&) = delete;
    gateway_session& operator=(const gateway_session&) = delete;
    ~gateway_session() { close(); }

    // Closes the one that was open. -1 when none could be made.
    int open(mgcli* client);
    void close();
    int id() const { return client_ ? id_ : -1; }

private:
    weak_ref<mgcli> client_;
    int id_ = -1;
};

struct call : obj_header {
    static constexpr std::string_view type_name = "call";
    explicit call(line& owner);
    ~call();

    call_phase phase = call_phase::unannounced;
    call_pending i_pending = PENDING_NONE;
    struct alias* alias = nullptr;  // both set by call_use_number() before anything is sent
    struct contact* contact = nullptr;

    std::unique_ptr<osip_dialog_t> dialog;
    weak_ref<osip_transaction_t> inv_trans;
    weak_ref<osip_transaction_t> reinv_trans;
    weak_ref<osip_transaction_t> refer_trans;
    message_ptr inv_msg;  // a copy of our INVITE, for a CANCEL that comes before it has left
    int ack_cseq = 0;     // of the INVITE to acknowledge next; 0 takes the dialog's

    kept_challenge www_auth;  // what the call's later requests answer
    kept_challenge proxy_auth;
    // Those of the INVITE that the next ACK acknowledges, which carries them as they are.
    authorization_ptr invite_www_auth;
    authorization_ptr invite_proxy_auth;
    int i_auth_count = 0;
    int i_redirect_count = 0;
    std::optional<reinvite_kind> reinv_pending;  // the re-INVITE under way
    std::optional<reinvite_kind> reinv_next;     // the one that waits for its answer

    sdp_ptr remote_sdp;
    sdp_ptr local_sdp;
    sdp_ptr audio_sdp;  // the local one to go back to, while our T.38 offer is open
    std::optional<sdp_origin> origin;
    bool i_sdp_flag = false;  // the peer's INVITE carried the offer
    bool i_early_media = false;
    bool i_t38 = false;
    deferred_media media_at_ack = deferred_media::none;
    gateway_session mg_session;
    int mg_channel = 0;
    // Counts the settings of the channel's codec and places, so that a late name lookup knows its own.
    int channel_settings = 0;
    int dtmf_pt;
    int i_dtmf_type = 0;  // a dtmf_type; 0 follows gi_outband_dtmf_type
    int vos_ref = 0;

    wall_time start_time = 0;  // reported only; lengths are measured from `started`
    wall_time end_time = 0;
    std::optional<msec> started;
    bool recorded = false;  // the record of its conversation has been sent

    bool anonymous = false;
    std::string s_caller_number;  // stands in for the number's digits in our INVITE ("PNUM")
    std::optional<std::string> s_rpid;
    std::optional<std::string> s_pai_user;
    std::optional<std::string> s_pai_display;
    std::optional<std::string> s_called_number;
};

line& line_of(const call& c);
bool is_current(const call& c);

void call_use_number(call& c, contact& num);

// Takes the call from whoever owns it: the line, its queue or a transfer session.
std::unique_ptr<call> call_take(call& c);

// Marks the beginning of the conversation.
void call_start(call& c);
// Whole seconds since then, whatever happened to the wall clock; 0 before it.
std::int64_t call_duration(const call& c);

int call_cmp(const call& a, const call& b);
int call_simple_cmp(const call& c, const call& key);
int call_search_inv_trans_cmp(const call& c, const osip_transaction_t& tr);
int call_search_reinv_trans_cmp(const call& c, const osip_transaction_t& tr);
int call_dialog_uas_cmp(const call& c, const osip_message_t& request);
int call_dialog_uac_cmp(const call& c, const osip_message_t& response);
int call_contact_cmp(const call& c, const contact& num);

}  // namespace qnz
