// The timers that raise line events. One that is handed a call dies with it; one that is handed the line
// either fires at once or is cancelled when the line leaves the states that it is for.
#pragma once

#include "core/clock.h"
#include "phone/fwd.h"

namespace qnz {

constexpr msec CALL_END_DELAY = 30'000;

// Follows every transition: drops what belonged to the old state, then reports the new one.
void line_entered_state(line& ln);

// These three do nothing without a current call.
void arm_no_answer_timer(line& ln, msec delay, int (*timer)(call&));
void cancel_no_answer_timers(line& ln);
void arm_indication_tone(line& ln);

void arm_call_end_timer(line& ln, msec delay = CALL_END_DELAY);
void arm_drop_call_timer(line& ln);
void arm_transfer_wait(line& ln);

// A handler never raises an event itself: this runs the timer once the transition is complete.
void defer(line& ln, int (*timer)(line&));
// As if the handset were put down and lifted again.
void emulate_hook_flash(line& ln);

int line_incoming_call_noresponse_timeout(call& c);
int line_incoming_call_noanswer_forward(call& c);
int lne_indication_tone_timer(call& c);

int lne_caller_drop_call_timer(line& ln);
int line_ct_waiting_timeout(line& ln);
int line_call_end_timeout_timer(line& ln);
int line_hook_flash_timer(line& ln);
int line_hook_off_timer(line& ln);
int line_hook_on_timer(line& ln);
int line_transfer_ex_timer(line& ln);
int mode4_lne_retrieve_timer(line& ln);
int mode4_lne_held_timer(line& ln);
int lne_bye(line& ln);

}  // namespace qnz
