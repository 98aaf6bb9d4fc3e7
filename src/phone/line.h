// One analogue telephone port: its calls, its state, and its ways to the handset and the gateway.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/klist.h"
#include "core/state.h"
#include "core/unique_fd.h"
#include "osipparser2/rfc3264.h"
#include "phone/call.h"
#include "phone/ct_session.h"
#include "phone/line_state.h"

namespace qnz {

enum line_xfer_mode { XFER_NONE = 0, XFER_PENDING = 1, XFER_CONFERENCE = 2 };

struct line : obj_header {
    static constexpr std::string_view type_name = "line";
    explicit line(group& owner);

    int id = 0;  // from 1
    bool t38 = false;
    line_state state;

    std::optional<std::string> ui_addr;  // none: the console
    std::string ui_cli_path;
    unique_fd ui_sock;
    std::string console_input;  // read, but not yet a whole line
    std::string ccp_body;       // goes out with the next state report

    std::string mg_addr;
    unique_fd mg_sock;  // only watches for the gateway's end
    std::unique_ptr<struct mgcli> mgcli;
    const media_gateway_info* mg_info = nullptr;  // the client's
    osip_rfc3264 codecs;

    std::string input;   // as the handset sent it
    std::string number;  // as it is dialled
    std::optional<std::string> cid_override;
    line_xfer_mode xfer_mode = XFER_NONE;
    weak_ref<struct call> transferee;  // the call that XFER_PENDING is about
    int pending_index = 0;             // the queued call that the user chose, 1 to 4
    bool flash_hold = false;
    int ring_type = 1;
    int fail_status = 0;
    struct alias* alias = nullptr;

    // Last, because a call's destructor still uses the line.
    std::unique_ptr<struct call> call;
    klist<struct call> calls;  // waiting, held, or the conference partner
    klist<ct_session> ct_sessions;
};

// The transition table of all lines, chosen at start-up.
inline const state_handle<line>* line_state_handle = nullptr;

group& group_of(const line& ln);

// Raises an event; -1 when it was dropped or refused. Any call of the line may be gone afterwards.
int line_change_state(line& ln, int event);
// Whether the present state has a row for the event.
bool line_takes_event(const line& ln, int event);

int line_search_idle(const line& ln);
int line_search_error_idle(const line& ln);
int line_search_notin_dial(const line& ln);
int line_search_default_and_idle(const line& ln, int id);
int match_idle_line_by_id(const line& ln, int id);
int line_search_dialog_uas(const line& ln, const osip_message_t& request);
int line_search_dialog_uac(const line& ln, const osip_message_t& response);
int line_search_trans_cmp(const line& ln, const osip_transaction_t& tr);
// Matches only the whole Call-ID together with both tags of the call's dialog (RFC 3891 section 3).
int line_search_replaces(const call& c, std::string_view replaces);
// Whether a Replaces lets only a dialog that is still early be taken over (RFC 3891 section 6.1).
bool replaces_early_only(std::string_view replaces);

line* get_idle_line(const klist<line>& lines);
// The first of the lines with the fewest queued calls.
line* line_search_min_pending(const klist<line>& lines);

}  // namespace qnz
