// The steps that the line's handlers share: placing, holding, resuming, transferring and ending calls.
// Each of them copes with a line that has no current call.
#pragma once

#include <memory>

#include "phone/fwd.h"

namespace qnz {

// Takes the handset's input as the number to dial, without the '#' that ended it.
void take_number(line& ln);
// Calls line.number. When that fails it shows why.
int place_call(line& ln);

// An incoming call in the queue that still has no answer.
bool is_waiting(const call& c);
call* first_held_call(const line& ln);

// The current call is the conversation from now on, whatever it was before. This ends a pending transfer.
void adopt_current_call(line& ln);
// Lets go of the current call, if there still is one, and adopts this one.
void make_current(line& ln, std::unique_ptr<call> c);
int answer_current_call(line& ln);

// Puts the current call on hold, at the end of the queue.
int hold_current_call(line& ln);
// Answers or retrieves a call of the line and makes it current. One that cannot be retrieved goes to the
// front of the queue.
int resume_call(line& ln, call* c);
// The same, and tells the handset.
int resume_and_show(line& ln, call* c);

// Ends a queued call, after `report` has spoken of it as if it were the current one.
void drop_queued_call(line& ln, call& c, void (*report)(line&));
// What a refresh does while we hold. Accepts, after `report`, only when the last held call has ended.
int drop_ended_calls(line& ln, void (*report)(line&));

void begin_transfer(line& ln, call& transferee);
// The queued call that the pending transfer is about; null when there is none or its peer has left.
call* pending_transferee(const line& ln);
// The same, but without a pending transfer the first held call.
call* call_to_transfer(const line& ln);
// Refers the call to line.number.
void transfer_blind(line& ln, call& transferee);
// Refers the call to the party of the current call, which there must be.
void transfer_attended(line& ln, call& transferee);

}  // namespace qnz
