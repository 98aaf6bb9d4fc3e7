// What the line's handlers tell the handset, in each of the three dialects. "The call" is the current one.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "phone/fwd.h"
#include "ui/report.h"

namespace qnz {

// One thing to say, as each dialect says it. A dialect that is left out stays silent.
struct dialect_texts {
    std::initializer_list<std::string_view> standard = {};
    std::initializer_list<std::string_view> oldui = {};
    std::initializer_list<std::string_view> newui = {};
    std::string_view body = {};  // of the new dialect's next state report
};

void show(line& ln, const dialect_texts& texts);

// A "display" command, cut to what the handset takes.
std::string display_text(std::string_view text);
// The call's other party and length, as the default dialect's command and as the new dialect's lines.
std::string callstate_text(const line& ln);
std::string callstate_body(const line& ln);

// The queued calls, except in the old dialect.
void show_pending(line& ln);
void show_used_account(line& ln);
void show_idle(line& ln);
void show_connecting(line& ln);
void show_hangup_for_transfer(line& ln);

// The default dialect's texts for a conversation that begins or goes on, and all that the others say to it.
void show_conversation(line& ln, std::initializer_list<std::string_view> standard);
// The peer took back the call that we held.
void show_retrieved_by_peer(line& ln);
// The peer hung up.
void show_call_end(line& ln);
// The user hung up.
void show_hung_up(line& ln);
// The line is idle again after the call, with its record as send_end_record() gives it.
void show_idle_after_call(line& ln, call_direction direction);

// The record of the conversation that ends now.
void send_call_record(line& ln);
// The record of a call that ends: that of its conversation when it had one, whatever the line is doing,
// else that of a call never answered that went the way `direction` says.
void send_end_record(line& ln, call_direction direction);

}  // namespace qnz
