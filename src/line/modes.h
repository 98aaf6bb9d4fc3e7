// The handlers that only the tables of operation modes 1 to 5 use.
#pragma once

#include "line/handlers.h"

namespace qnz {

// Mode 1: the transfer is made as soon as its target is dialled.
int on_mode1_ct_dial_lue_input(line& ln);

// Mode 2: the keys act on the held call at once, and a conference is asked for by REFER.
int on_mode2_connected_lue_transfer(line& ln);
int on_mode2_connected_lue_conf(line& ln);
int on_mode2_dial_lue_input(line& ln);
int on_mode2_dialing_lue_hook_off(line& ln);
int on_mode2_conf_waiting_lne_success(line& ln);
int on_mode2_conf_waiting_lne_fail(line& ln);

// Mode 3: the transfer key completes a transfer when a call is held, and otherwise starts one.
int on_mode3_connected_lue_transfer(line& ln);
int on_mode3_connected_lue_transfer_ex(line& ln);

// Mode 4: the hook flash goes to the peer.
int on_mode4_connected_lue_hook_flash(line& ln);
int mode4_on_connected_lne_retrieve(line& ln);
int mode4_on_connected_lne_held(line& ln);
int mode4_on_idle_in_held_lne_call_in(line& ln);
int on_mode4_refer_lue_input(line& ln);

// Mode 5: one held call less, a consultation call without the wait, and texts of its own.
int mode5_on_dial_lue_input(line& ln);
int mode5_on_dial_lne_invite_fail(line& ln);
int mode5_on_ct_dial_lue_input(line& ln);
int mode5_on_ct_waiting_lue_hook_off(line& ln);
int mode5_on_dialing_lue_blind_transfer(line& ln);
int mode5_on_remote_ringing_lue_blind_transfer(line& ln);
int mode5_on_remote_in_prog_lue_blind_transfer(line& ln);
int mode5_on_connected_lue_hold(line& ln);
int mode5_on_connected_lue_hook_flash(line& ln);
int mode5_on_connected_lne_remote_busy(line& ln);
int mode5_on_holding_lne_retrieve(line& ln);
int mode5_on_holding_lne_refresh(line& ln);
int mode5_on_holding_lne_invite_fail(line& ln);
int mode5_on_holding_lne_remote_busy(line& ln);

}  // namespace qnz
