// The handlers of the default table. Each is named after the row that it was written for: the state, lue for
// the user or lne for the network, and the event. It runs in the old state and gives 0 to accept the event.
#pragma once

#include "phone/fwd.h"

namespace qnz {

// On hook, and what the handset hears about registration.
int on_idle_lue_hook_on(line& ln);
int on_idle_lne_disconnect(line& ln);
int on_idle_lne_connect(line& ln);
int on_idle_lne_refresh(line& ln);
int on_idle_lue_retrieve(line& ln);
int on_idle_lue_logout(line& ln);
int on_logout_lue_login(line& ln);
int on_idle_error_lue_hook_on(line& ln);
int on_idle_error_lne_connect(line& ln);
int on_idle_error_lne_auth(line& ln);
int on_idle_error_lne_reauth(line& ln);
int on_idle_error_lne_errid(line& ln);
int on_registry_fail(line& ln);
int on_hw_fail(line& ln);

// Off hook, before a call is placed.
contact* get_contact_by_id(const line& ln);
int pending_call_contact_cmp(const call& c, const contact& num);
int on_dial_lue_hook_off(line& ln);
int on_dial_lue_input(line& ln);
int on_dial_lne_disconnect(line& ln);
int on_dial_lue_hold(line& ln);
int on_dial_lue_hook_flash(line& ln);
int on_dial_lne_refresh(line& ln);
int on_dial_lne_retrieve(line& ln);
int on_dial_error_lue_hook_off(line& ln);
int on_dial_error_lne_connect(line& ln);

// A call that we placed, until it is answered or fails.
int on_dialing_lue_hook_off(line& ln);
int on_dialing_lne_timeout(line& ln);
int on_dialing_lne_remote_busy(line& ln);
int on_dialing_lne_remote_ringing(line& ln);
int on_dialing_lne_remote_in_prog(line& ln);
int on_dialing_lne_remote_answer(line& ln);
int on_dialing_lne_held(line& ln);
int on_dialing_lue_hook_flash(line& ln);
int on_dialing_lne_disconnect(line& ln);
int on_remote_ringing_lue_hook_off(line& ln);
int on_remote_ringing_lne_remote_answer(line& ln);
int on_remote_ringing_lne_timeout(line& ln);
int on_remote_ringing_lne_remote_busy(line& ln);
int on_remote_ringing_lue_hook_flash(line& ln);
int on_remote_ringing_lne_remote_in_prog(line& ln);
int on_remote_ringing_lue_held(line& ln);
int on_remote_ringing_lne_disconnect(line& ln);
int on_remote_in_prog_lue_hook_off(line& ln);
int on_remote_in_prog_lne_remote_answer(line& ln);
int on_remote_in_prog_lne_timeout(line& ln);
int on_remote_in_prog_lne_remote_busy(line& ln);
int on_remote_in_prog_lue_hook_flash(line& ln);
int on_remote_in_prog_lne_remote_ringing(line& ln);

// The telephone rings: for a new call, or for a held one that its peer took back.
int on_idle_lne_call_in(line& ln);
int on_dial_lne_call_in(line& ln);
int on_ringing_lue_hook_on(line& ln);
int on_ringing_lne_call_end(line& ln);
int on_ringing_lue_hook_off(line& ln);
int on_ringing_lue_dnd(line& ln);
int on_ringing_noresponse_timeout(line& ln);
int on_ringing_noanswer_forward(line& ln);
int on_ringing_lne_disconnect(line& ln);
int on_idle_lne_retrieve(line& ln);
int on_retrieving_lue_hook_on(line& ln);
int on_retrieving_lne_call_end(line& ln);
int on_retrieving_lue_hook_off(line& ln);
int on_retrieving_noresponse_timeout(line& ln);
int on_retrieving_lne_disconnect(line& ln);

// In conversation.
int on_connected_lue_hook_off(line& ln);
int on_connected_lue_input(line& ln);
int on_connected_lne_call_end(line& ln);
int on_connected_retrieve_fail(line& ln);
int on_connected_lne_refresh(line& ln);
int on_connected_lne_gen_indication_tone(line& ln);
int on_connected_lue_t38(line& ln);
int on_connected_lne_disconnect(line& ln);

// The five decisions that the handset can take about a waiting call.
int on_connected_dispatching_keep_hold(line& ln);
int on_connected_dispatching_keep_reject(line& ln);
int on_connected_dispatching_keep_wait(line& ln);
int on_connected_dispatching_drop_answer(line& ln);
int on_connected_dispatching_hold_answer(line& ln);

// Calls on hold: by us (holding) or by the peer (held).
int on_connected_lue_hold(line& ln);
int on_connected_lue_hook_flash(line& ln);
int on_holding_lue_hold(line& ln);
int on_holding_lne_held(line& ln);
int on_holding_lue_hook_off(line& ln);
int on_holding_lue_hook_flash(line& ln);
int on_holding_lne_call_end(line& ln);
int on_holding_lne_refresh(line& ln);
int on_holding_lne_retrieve(line& ln);
int on_holding_lue_input(line& ln);
int on_holding_lne_disconnect(line& ln);
int on_holding_lne_connect(line& ln);
int on_connected_lne_held(line& ln);
int on_held_lue_hook_off(line& ln);
int on_held_lne_retrieve(line& ln);
int on_held_lne_call_end(line& ln);
int on_held_lue_hook_flash(line& ln);

// Still off hook, after a call has ended or was refused.
int on_call_end_lue_hook_off(line& ln);
int on_call_end_lne_disconnect(line& ln);
int on_call_end_lne_local_timeout(line& ln);
int on_call_end_lue_hook_flash(line& ln);
int on_call_end_lue_retrieve(line& ln);
int on_call_end_lne_retrieve(line& ln);
int on_remote_busy_lue_hook_off(line& ln);
int on_remote_busy_lne_disconnect(line& ln);
int on_remote_busy_lne_local_timeout(line& ln);
int on_remote_busy_lue_hook_flash(line& ln);

// Starting a transfer, giving it up, and being rung back when it failed.
int on_connected_lue_transfer(line& ln);
int on_dial_lue_transfer(line& ln);
int on_ct_dial_lue_hook_off(line& ln);
int on_ct_dial_lue_input(line& ln);
int on_ct_dial_lue_transfer(line& ln);
int on_ct_waiting_lue_hook_off(line& ln);
int on_ct_waiting_lne_ct_wt_timeout(line& ln);
int on_dialing_lue_transfer(line& ln);
int on_remote_ringing_lue_transfer(line& ln);
int on_remote_in_prog_lue_transfer(line& ln);
int on_remote_busy_lue_transfer(line& ln);
int on_idle_lne_local_ring(line& ln);
int on_local_ringing_lue_hook_on(line& ln);
int on_local_ringing_lue_hook_off(line& ln);
int on_local_ringing_lne_call_end(line& ln);

// The local three-way conference of the current call and one queued call.
int on_connected_lue_local_conf(line& ln);
int on_local_conf_lue_hook_off(line& ln);
int on_local_conf_lne_call_end(line& ln);
int on_local_conf_lne_refresh(line& ln);

}  // namespace qnz
