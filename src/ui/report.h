// What the handset is told about a line: its state, the other party, queued calls, call records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "phone/fwd.h"

namespace qnz {

// Replaces the body of the next state report.
void line_set_ccp_body(line& ln, std::string_view body);
// The new dialect's report after every accepted event.
void line_send_state(line& ln);

void line_show_pending_call(line& ln);
void report_used_alias_state(line& ln, std::string_view word, std::string_view text);

// The line number shown in multi-server and multi-number mode, else -1.
int get_line_id(const line& ln);

enum class call_direction { in, out };

// Whether we answered the call or placed it, by its dialog's side.
call_direction direction_of(const call& c);

// The default dialect's call record.
std::string build_cdr_1(const line& ln, std::string_view direction, std::string_view number,
                        std::string_view name, wall_time start, std::int64_t duration);

// The other party. None of these texts holds a control character.
std::string call_get_user_name(const call& c);
std::string call_get_display_name(const call& c);
// The same for the current call, preferring what the network asserted.
std::string line_get_user_name(const line& ln);
std::string line_get_display_name(const line& ln);

// A call record, in the dialects that keep them: about `c` as if it were the line's current call, or about
// line.number when there is no call.
void report_call_record(line& ln, const call* c, call_direction direction, wall_time start,
                        std::int64_t duration);
// The record of the call's conversation, which ends now, whether the call is the line's current one or not.
// Only the first of these for a call is sent.
void report_conversation(call& c);

}  // namespace qnz
