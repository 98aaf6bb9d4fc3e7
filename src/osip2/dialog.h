// Dialogs (RFC 3261 section 12): what identifies a call leg, and what later requests in it need.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "osip2/states.h"
#include "osipparser2/handles.h"

namespace qnz {

enum osip_dialog_type_t { CALLER = 0, CALLEE = 1 };

struct osip_dialog_t {
    std::string call_id;
    std::string local_tag;
    std::optional<std::string> remote_tag;
    std::vector<from_ptr> route_set;  // the Record-Route headers in message order, for both types
    int local_cseq = 0;
    int remote_cseq = -1;
    from_ptr remote_uri;
    from_ptr local_uri;
    from_ptr remote_contact_uri;  // may be null
    int secure = -1;
    osip_dialog_type_t type = CALLER;
    state_t state = DIALOG_EARLY;
};

// Each gives null when our own tag, the Call-ID, From, To or CSeq is missing.
std::unique_ptr<osip_dialog_t> osip_dialog_init_as_uac(const osip_message_t& response);
std::unique_ptr<osip_dialog_t> osip_dialog_init_as_uas(const osip_message_t& invite,
                                                       const osip_message_t& response);
std::unique_ptr<osip_dialog_t> osip_dialog_init_as_uac_with_remote_request(const osip_message_t& request,
                                                                           int local_cseq);

// Takes the remote target; the route set too while the dialog is early and has none; a 2xx confirms it.
int osip_dialog_update_route_set_as_uac(osip_dialog_t& dialog, const osip_message_t& response);
// Takes the remote target only.
int osip_dialog_update_route_set_as_uas(osip_dialog_t& dialog, const osip_message_t& request);
int osip_dialog_update_osip_cseq_as_uas(osip_dialog_t& dialog, const osip_message_t& request);
void osip_dialog_update_tag_as_uac(osip_dialog_t& dialog, const osip_message_t& response);
void osip_dialog_set_state(osip_dialog_t& dialog, state_t state);

// 0 when the message belongs to the dialog, else -1: its Call-ID, our tag and the peer's tag all match.
int osip_dialog_match_as_uac(const osip_dialog_t& dialog, const osip_message_t& response);
int osip_dialog_match_as_uas(const osip_dialog_t& dialog, const osip_message_t& request);

}  // namespace qnz
