#include "line/tables.h"

#include <array>

#include "line/default_table.h"
#include "line/modes.h"
#include "line/timers.h"

namespace qnz {
namespace {

constexpr int LINE_STATE_COUNT = LS_HW_FAIL + 1;

// A mode names only the states in which it differs from the default table.
constexpr auto default_entries_with(std::initializer_list<state_entry<line>> changes) {
    std::array<state_entry<line>, LINE_STATE_COUNT> entries{};
    for (int state = 0; state < LINE_STATE_COUNT; ++state) entries[state].state = state;
    for (const auto& entry : default_line_state_entry) entries[entry.state] = entry;
    for (const auto& entry : changes) entries[entry.state] = entry;
    return entries;
}

// clang-format off
constexpr state_op<line> mode1_ct_dial_state_op_array[] = {
    {LUE_HOOK_OFF, on_ct_dial_lue_hook_off,    LS_IDLE},
    {LUE_INPUT,    on_mode1_ct_dial_lue_input, LS_IDLE},
    {LUE_TRANSFER, on_ct_dial_lue_transfer,    LS_CONNECTED},
};

constexpr auto mode1_line_state_entry = default_entries_with({
    {LS_CT_DIAL, mode1_ct_dial_state_op_array},
});

constexpr state_op<line> start_in_progress_state_op_array[] = {
    {LUE_HOOK_ON,       on_idle_error_lue_hook_on, LS_START_IN_PROGRESS},
    {LNE_CONNECT,       on_idle_error_lne_connect, LS_IDLE},
    {LNE_CALL_IN,       on_idle_lne_call_in,       LS_RINGING},
    {LNE_DISCONNECT,    on_idle_lne_disconnect,    LS_IDLE_ERROR},
    {LNE_AUTH,          on_idle_error_lne_auth,    LS_REGISTRY_FAILED},
    {LNE_REAUTH,        on_idle_error_lne_reauth,  LS_REGISTRY_FAILED},
    {LNE_ERRID,         on_idle_error_lne_errid,   LS_REGISTRY_FAILED},
    {LNE_REGISTRY_FAIL, on_registry_fail,          LS_REGISTRY_FAILED},
    {LUE_HW_FAIL,       on_hw_fail,                LS_HW_FAIL},
};

constexpr state_op<line> mode2_idle_state_op_array[] = {
    {LUE_HOOK_ON,       on_idle_lue_hook_on,    LS_DIAL},
    {LNE_DISCONNECT,    on_idle_lne_disconnect, LS_IDLE_ERROR},
    {LNE_CALL_IN,       on_idle_lne_call_in,    LS_RINGING},
    {LNE_REFRESH,       on_idle_lne_refresh,    LS_IDLE},
    {LNE_LOCAL_RING,    on_idle_lne_local_ring, LS_LOCAL_RINGING},
    {LUE_LOGOUT,        on_idle_lue_logout,     LS_LOGOUT},
    {LNE_RETRIEVE,      on_idle_lne_retrieve,   LS_RETRIEVING},
    {LNE_REGISTRY_FAIL, on_registry_fail,       LS_REGISTRY_FAILED},
};

constexpr state_op<line> registry_failed_state_op_array[] = {
    {LNE_AUTH,       on_idle_error_lne_auth,    LS_REGISTRY_FAILED},
    {LNE_REAUTH,     on_idle_error_lne_reauth,  LS_REGISTRY_FAILED},
    {LNE_ERRID,      on_idle_error_lne_errid,   LS_REGISTRY_FAILED},
    {LNE_CONNECT,    on_idle_error_lne_connect, LS_IDLE},
    {LUE_HOOK_ON,    on_idle_error_lue_hook_on, LS_REGISTRY_FAILED},
    {LNE_DISCONNECT, on_idle_lne_disconnect,    LS_IDLE_ERROR},
    {LUE_HW_FAIL,    on_hw_fail,                LS_HW_FAIL},
};

constexpr state_op<line> mode2_dial_state_op_array[] = {
    {LUE_HOOK_OFF,   on_dial_lue_hook_off,    LS_IDLE},
    {LUE_INPUT,      on_mode2_dial_lue_input, LS_DIALING},
    {LNE_DISCONNECT, on_dial_lne_disconnect,  LS_DIAL_ERROR},
    {LUE_HOLD,       on_dial_lue_hold,        LS_CONNECTED},
    {LUE_HOOK_FLASH, on_dial_lue_hook_flash,  LS_CONNECTED},
    {LUE_RETRIEVE,   on_dial_lue_hook_flash,  LS_CONNECTED},
    {LUE_TRANSFER,   on_dial_lue_transfer,    LS_CT_DIAL},
    {LNE_REFRESH,    on_dial_lne_refresh,     LS_DIAL},
    {LNE_RETRIEVE,   on_dial_lne_retrieve,    LS_CONNECTED},
};

constexpr state_op<line> mode2_dialing_state_op_array[] = {
    {LUE_HOOK_OFF,       on_mode2_dialing_lue_hook_off,   LS_IDLE},
    {LNE_TIMEOUT,        on_dialing_lne_timeout,          LS_CALL_END},
    {LNE_REMOTE_BUSY,    on_dialing_lne_remote_busy,      LS_REMOTE_BUSY},
    {LNE_REMOTE_RINGING, on_dialing_lne_remote_ringing,   LS_REMOTE_RINGING},
    {LNE_REMOTE_IN_PROG, on_dialing_lne_remote_in_prog,   LS_REMOTE_IN_PROG},
    {LNE_REMOTE_ANSWER,  on_dialing_lne_remote_answer,    LS_CONNECTED},
    {LUE_HOOK_FLASH,     on_dialing_lue_hook_flash,       LS_DIALING},
    {LUE_TRANSFER,       on_dialing_lue_transfer,         LS_CONNECTED},
    {LNE_CT_WT_TIMEOUT,  on_ct_waiting_lne_ct_wt_timeout, LS_DIALING},
};

constexpr state_op<line> mode2_connected_state_op_array[] = {
    {LUE_HOOK_OFF,      on_connected_lue_hook_off,       LS_IDLE},
    {LUE_INPUT,         on_connected_lue_input,          LS_CONNECTED},
    {LNE_CALL_END,      on_connected_lne_call_end,       LS_CALL_END},
    {LUE_HOLD,          on_connected_lue_hold,           LS_HOLDING},
    {LUE_HOOK_FLASH,    on_connected_lue_hook_flash,     LS_DIAL},
    {LUE_RETRIEVE,      on_connected_lue_hook_flash,     LS_DIAL},
    {LUE_TRANSFER,      on_mode2_connected_lue_transfer, LS_IDLE},
    {LUE_LOCAL_CONF,    on_mode2_connected_lue_conf,     LS_CONNECTED},
    {LNE_HELD,          on_connected_lne_held,           LS_HELD},
    {LNE_REFRESH,       on_connected_lne_refresh,        LS_CONNECTED},
    {LNE_REINVITE_FAIL, on_connected_retrieve_fail,      LS_CALL_END},
};

constexpr state_op<line> mode2_conf_waiting_state_op_array[] = {
    {LNE_SUCCESS, on_mode2_conf_waiting_lne_success, LS_CONNECTED},
    {LNE_FAIL,    on_mode2_conf_waiting_lne_fail,    LS_CONNECTED},
};

constexpr auto mode2_line_state_entry = default_entries_with({
    {LS_START_IN_PROGRESS, start_in_progress_state_op_array},
    {LS_IDLE,              mode2_idle_state_op_array},
    {LS_REGISTRY_FAILED,   registry_failed_state_op_array},
    {LS_DIAL,              mode2_dial_state_op_array},
    {LS_DIALING,           mode2_dialing_state_op_array},
    {LS_CONNECTED,         mode2_connected_state_op_array},
    {LS_CONF_WAITING,      mode2_conf_waiting_state_op_array},
});

constexpr state_op<line> mode3_connected_state_op_array[] = {
    {LUE_HOOK_OFF,      on_connected_lue_hook_off,          LS_IDLE},
    {LUE_INPUT,         on_connected_lue_input,             LS_CONNECTED},
    {LNE_CALL_END,      on_connected_lne_call_end,          LS_CALL_END},
    {LUE_HOLD,          on_connected_lue_hold,              LS_HOLDING},
    {LUE_HOOK_FLASH,    on_connected_lue_hook_flash,        LS_DIAL},
    {LUE_RETRIEVE,      on_connected_lue_hook_flash,        LS_DIAL},
    {LUE_TRANSFER,      on_mode3_connected_lue_transfer,    LS_IDLE},
    {LUE_TRANSFER_EX,   on_mode3_connected_lue_transfer_ex, LS_CT_DIAL},
    {LNE_HELD,          on_connected_lne_held,              LS_HELD},
    {LNE_REFRESH,       on_connected_lne_refresh,           LS_CONNECTED},
    {LUE_LOCAL_CONF,    on_connected_lue_local_conf,        LS_LOCAL_CONF},
    {LNE_REINVITE_FAIL, on_connected_retrieve_fail,         LS_CALL_END},
};

constexpr auto mode3_line_state_entry = default_entries_with({
    {LS_CONNECTED, mode3_connected_state_op_array},
});

constexpr state_op<line> mode4_idle_in_held_state_op_array[] = {
    {LUE_HOOK_ON,    on_idle_lue_hook_on,               LS_DIAL},
    {LNE_DISCONNECT, on_idle_lne_disconnect,            LS_IDLE_ERROR},
    {LNE_CALL_IN,    mode4_on_idle_in_held_lne_call_in, LS_CONNECTED},
    {LNE_LOCAL_RING, on_idle_lne_local_ring,            LS_LOCAL_RINGING},
    {LNE_CONNECT,    on_idle_lne_connect,               LS_IDLE},
    {LUE_LOGOUT,     on_idle_lue_logout,                LS_LOGOUT},
    {LNE_RETRIEVE,   on_idle_lne_retrieve,              LS_RETRIEVING},
};

constexpr state_op<line> mode4_refer_state_op_array[] = {
    {LUE_HOOK_OFF,    on_dial_lue_hook_off,       LS_IDLE},
    {LUE_INPUT,       on_mode4_refer_lue_input,   LS_REFER},
    {LNE_DISCONNECT,  on_dial_lne_disconnect,     LS_DIAL_ERROR},
    {LNE_REMOTE_BUSY, on_dialing_lne_remote_busy, LS_REMOTE_BUSY},
    {LNE_CALL_END,    on_connected_lne_call_end,  LS_CALL_END},
};

constexpr state_op<line> mode4_connected_state_op_array[] = {
    {LUE_HOOK_OFF,      on_connected_lue_hook_off,         LS_IDLE},
    {LUE_INPUT,         on_connected_lue_input,            LS_CONNECTED},
    {LNE_CALL_END,      on_connected_lne_call_end,         LS_CALL_END},
    {LUE_HOLD,          on_connected_lue_hold,             LS_HOLDING},
    {LUE_HOOK_FLASH,    on_mode4_connected_lue_hook_flash, LS_CONNECTED},
    {LNE_HELD,          on_connected_lne_held,             LS_HELD},
    {LNE_RETRIEVE,      mode4_on_connected_lne_retrieve,   LS_IDLE_IN_HELD},
    {LNE_REFRESH,       on_connected_lne_refresh,          LS_CONNECTED},
    {LNE_REINVITE_FAIL, on_connected_retrieve_fail,        LS_CALL_END},
};

constexpr auto mode4_line_state_entry = default_entries_with({
    {LS_IDLE_IN_HELD, mode4_idle_in_held_state_op_array},
    {LS_REFER,        mode4_refer_state_op_array},
    {LS_CONNECTED,    mode4_connected_state_op_array},
});

constexpr state_op<line> mode5_dial_state_op_array[] = {
    {LUE_HOOK_OFF,    on_dial_lue_hook_off,          LS_IDLE},
    {LUE_INPUT,       mode5_on_dial_lue_input,       LS_DIALING},
    {LNE_DISCONNECT,  on_dial_lne_disconnect,        LS_DIAL_ERROR},
    {LUE_HOLD,        on_dial_lue_hold,              LS_CONNECTED},
    {LUE_HOOK_FLASH,  on_dial_lue_hook_flash,        LS_CONNECTED},
    {LUE_TRANSFER,    on_dial_lue_transfer,          LS_CT_DIAL},
    {LNE_REFRESH,     on_dial_lne_refresh,           LS_DIAL},
    {LNE_RETRIEVE,    on_dial_lne_retrieve,          LS_CONNECTED},
    {LNE_INVITE_FAIL, mode5_on_dial_lne_invite_fail, LS_CONNECTED},
};

constexpr state_op<line> mode5_dialing_state_op_array[] = {
    {LUE_HOOK_OFF,       on_dialing_lue_hook_off,             LS_IDLE},
    {LNE_TIMEOUT,        on_dialing_lne_timeout,              LS_CALL_END},
    {LNE_REMOTE_BUSY,    on_dialing_lne_remote_busy,          LS_REMOTE_BUSY},
    {LNE_REMOTE_RINGING, on_dialing_lne_remote_ringing,       LS_REMOTE_RINGING},
    {LNE_REMOTE_IN_PROG, on_dialing_lne_remote_in_prog,       LS_REMOTE_IN_PROG},
    {LNE_REMOTE_ANSWER,  on_dialing_lne_remote_answer,        LS_CONNECTED},
    {LUE_HOOK_FLASH,     on_dialing_lue_hook_flash,           LS_DIALING},
    {LUE_TRANSFER,       on_dialing_lue_transfer,             LS_CONNECTED},
    {LUE_BLIND_TRANSFER, mode5_on_dialing_lue_blind_transfer, LS_IDLE},
};

constexpr state_op<line> mode5_remote_ringing_state_op_array[] = {
    {LUE_HOOK_OFF,       on_remote_ringing_lue_hook_off,             LS_IDLE},
    {LNE_REMOTE_ANSWER,  on_remote_ringing_lne_remote_answer,        LS_CONNECTED},
    {LNE_TIMEOUT,        on_remote_ringing_lne_timeout,              LS_CALL_END},
    {LNE_REMOTE_BUSY,    on_remote_ringing_lne_remote_busy,          LS_REMOTE_BUSY},
    {LUE_HOOK_FLASH,     on_remote_ringing_lue_hook_flash,           LS_REMOTE_RINGING},
    {LUE_TRANSFER,       on_remote_ringing_lue_transfer,             LS_CONNECTED},
    {LUE_BLIND_TRANSFER, mode5_on_remote_ringing_lue_blind_transfer, LS_IDLE},
};

constexpr state_op<line> mode5_remote_in_prog_state_op_array[] = {
    {LUE_HOOK_OFF,       on_remote_in_prog_lue_hook_off,             LS_IDLE},
    {LNE_REMOTE_ANSWER,  on_remote_in_prog_lne_remote_answer,        LS_CONNECTED},
    {LNE_TIMEOUT,        on_remote_in_prog_lne_timeout,              LS_CALL_END},
    {LNE_REMOTE_BUSY,    on_remote_in_prog_lne_remote_busy,          LS_REMOTE_BUSY},
    {LUE_HOOK_FLASH,     on_remote_in_prog_lue_hook_flash,           LS_REMOTE_IN_PROG},
    {LUE_TRANSFER,       on_remote_in_prog_lue_transfer,             LS_CONNECTED},
    {LUE_BLIND_TRANSFER, mode5_on_remote_in_prog_lue_blind_transfer, LS_IDLE},
};

constexpr state_op<line> mode5_connected_state_op_array[] = {
    {LUE_HOOK_OFF,      on_connected_lue_hook_off,            LS_IDLE},
    {LUE_INPUT,         on_connected_lue_input,               LS_CONNECTED},
    {LNE_CALL_END,      on_connected_lne_call_end,            LS_CALL_END},
    {LUE_HOLD,          mode5_on_connected_lue_hold,          LS_HOLDING},
    {LUE_HOOK_FLASH,    mode5_on_connected_lue_hook_flash,    LS_DIAL},
    {LUE_TRANSFER,      on_connected_lue_transfer,            LS_CT_DIAL},
    {LNE_HELD,          on_connected_lne_held,                LS_HELD},
    {LNE_REFRESH,       on_connected_lne_refresh,             LS_CONNECTED},
    {LUE_LOCAL_CONF,    on_connected_lue_local_conf,          LS_LOCAL_CONF},
    {LNE_LOCAL_TIMEOUT, on_connected_lne_gen_indication_tone, LS_CONNECTED},
    {LNE_REMOTE_BUSY,   mode5_on_connected_lne_remote_busy,   LS_REMOTE_BUSY},
    {LNE_REINVITE_FAIL, on_connected_retrieve_fail,           LS_CALL_END},
};

constexpr state_op<line> mode5_holding_state_op_array[] = {
    {LUE_HOLD,        on_holding_lue_hold,              LS_CONNECTED},
    {LNE_HELD,        on_holding_lne_held,              LS_HELD},
    {LUE_HOOK_OFF,    on_holding_lue_hook_off,          LS_IDLE},
    {LUE_HOOK_FLASH,  on_holding_lue_hook_flash,        LS_DIAL},
    {LNE_RETRIEVE,    mode5_on_holding_lne_retrieve,    LS_CONNECTED},
    {LNE_CALL_END,    on_holding_lne_call_end,          LS_CALL_END},
    {LNE_REFRESH,     mode5_on_holding_lne_refresh,     LS_CALL_END},
    {LNE_INVITE_FAIL, mode5_on_holding_lne_invite_fail, LS_CONNECTED},
    {LNE_REMOTE_BUSY, mode5_on_holding_lne_remote_busy, LS_REMOTE_BUSY},
};

constexpr state_op<line> mode5_ct_dial_state_op_array[] = {
    {LUE_HOOK_OFF, on_ct_dial_lue_hook_off,    LS_IDLE},
    {LUE_INPUT,    mode5_on_ct_dial_lue_input, LS_CT_WAITING},
    {LUE_TRANSFER, on_ct_dial_lue_transfer,    LS_CONNECTED},
};

constexpr state_op<line> mode5_ct_waiting_state_op_array[] = {
    {LUE_HOOK_OFF,       mode5_on_ct_waiting_lue_hook_off,    LS_IDLE},
    {LUE_BLIND_TRANSFER, mode5_on_ct_waiting_lue_hook_off,    LS_IDLE},
    {LUE_HOLD,           mode5_on_ct_waiting_lue_hook_off,    LS_IDLE},
    {LNE_REMOTE_RINGING, on_dialing_lne_remote_ringing,       LS_CT_WAITING},
    {LNE_REMOTE_ANSWER,  on_remote_ringing_lne_remote_answer, LS_CONNECTED},
    {LNE_REMOTE_BUSY,    on_remote_ringing_lne_remote_busy,   LS_REMOTE_BUSY},
};

constexpr auto mode5_line_state_entry = default_entries_with({
    {LS_DIAL,           mode5_dial_state_op_array},
    {LS_DIALING,        mode5_dialing_state_op_array},
    {LS_REMOTE_RINGING, mode5_remote_ringing_state_op_array},
    {LS_REMOTE_IN_PROG, mode5_remote_in_prog_state_op_array},
    {LS_CONNECTED,      mode5_connected_state_op_array},
    {LS_HOLDING,        mode5_holding_state_op_array},
    {LS_CT_DIAL,        mode5_ct_dial_state_op_array},
    {LS_CT_WAITING,     mode5_ct_waiting_state_op_array},
});
// clang-format on

constexpr state_handle<line> default_line_state_handle{default_line_state_entry, line_entered_state};
constexpr state_handle<line> mode1_line_state_handle{mode1_line_state_entry, line_entered_state};
constexpr state_handle<line> mode2_line_state_handle{mode2_line_state_entry, line_entered_state};
constexpr state_handle<line> mode3_line_state_handle{mode3_line_state_entry, line_entered_state};
constexpr state_handle<line> mode4_line_state_handle{mode4_line_state_entry, line_entered_state};
constexpr state_handle<line> mode5_line_state_handle{mode5_line_state_entry, line_entered_state};

}  // namespace

const state_handle<line>& line_state_handle_for(int mode) {
    switch (mode) {
    case 1:
        return mode1_line_state_handle;
    case 2:
        return mode2_line_state_handle;
    case 3:
        return mode3_line_state_handle;
    case 4:
        return mode4_line_state_handle;
    case 5:
        return mode5_line_state_handle;
    default:
        return default_line_state_handle;
    }
}

}  // namespace qnz
