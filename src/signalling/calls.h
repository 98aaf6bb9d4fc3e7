// What the phone sends for a call. These keep call.phase true to what the peer was told.
#pragma once

#include <memory>
#include <string_view>

#include "osip2/transaction.h"
#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

// Also resets the handset's DTMF mode.
std::unique_ptr<call> call_create(line& ln);

// What phone_invite() gives when no account can place the call.
constexpr int INVITE_NOT_REGISTERED = -2;

// Places a call, which becomes the line's current one.
int phone_invite(phone& ph, line& ln, std::string_view digits);
int phone_ack(phone& ph, call& c);

// Answers for the line's current call, while it is alerting. A final status ends it towards the peer; the
// caller then lets it go.
int phone_connect(phone& ph, line& ln);
int phone_unanswer(phone& ph, line& ln, int status);
// The same for any call of the line.
int call_connect(call& c);
int call_unanswer(call& c, int status);
// Redirects an INVITE to the account's forward number. A call that waits on the transaction is ended by it.
int forward_process(osip_transaction_t& tr, const alias& acc, const osip_message_t& invite);

enum reinvite_kind { REINVITE_HOLD = 0, REINVITE_RETRIEVE = 1, REINVITE_CONFERENCE = 2, REINVITE_T38 = 3 };

// For the line's current call, and for any call of the line.
int phone_reinvite(phone& ph, line& ln, reinvite_kind kind);
int call_reinvite(call& c, reinvite_kind kind);

// Sends the BYE, CANCEL or refusal that the call's phase asks for. This is phone.hang_up.
int call_hang_up(call& c);
// Both hang up, whatever the phase, and destroy the call even when nothing could be sent. Null is -1.
int phone_bye(phone& ph, std::unique_ptr<call> c);
int phone_cancel(phone& ph, std::unique_ptr<call> c);

// Asks the peer to call `target`, in place of the call `replaced` when there is one.
int phone_refer(phone& ph, call& c, std::string_view target, const call* replaced = nullptr,
                std::string_view server = {});

// Signals the first key of line.number in the current call.
int phone_dtmf(phone& ph, line& ln);
int phone_flashhook(phone& ph, line& ln);

}  // namespace qnz
