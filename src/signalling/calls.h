// What the phone sends for a call. These keep call.phase true to what the peer was told.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "osip2/transaction.h"
#include "osipparser2/handles.h"
#include "phone/call.h"

namespace qnz {

// Also resets the handset's DTMF mode.
std::unique_ptr<call> call_create(line& ln);

// What phone_invite() gives when no account can place the call.
constexpr int INVITE_NOT_REGISTERED = -2;

// Places a call, which becomes the line's current one. line.number becomes the digits without the prefix
// that chose the account.
int phone_invite(phone& ph, line& ln, std::string_view digits);
// Sends the first INVITE of a call that has its number, and opens its media.
int call_invite(call& c, const osip_to_t& target);
// Starts the call afresh towards a new target.
int call_redirect(call& c, std::string_view target);
// Sends the INVITE or re-INVITE of the transaction again, with credentials.
int call_answer_challenge(call& c, const osip_transaction_t& tr, const osip_message_t& challenge);

// Acknowledges the 2xx that call.ack_cseq names. Nothing is sent when none is waiting for it.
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

// For the line's current call, and for any call of the line. The media is switched at once; the offer waits
// for the answer to an earlier one (RFC 3261 section 14.1).
int phone_reinvite(phone& ph, line& ln, reinvite_kind kind);
int call_reinvite(call& c, reinvite_kind kind);
// Closes the re-INVITE under way and sends the one that waited for it, if any.
int call_reinvite_done(call& c);

// Sends the BYE, CANCEL or refusal that the call's phase asks for. This is phone.hang_up.
int call_hang_up(call& c);
// The call has ended with its peer: tells the line that holds it, and makes sure that the call goes.
void call_release(call& c);
// Ends with BYE the call that never acknowledged this 2xx, and tells its line or transfer session as when the
// peer hangs up (RFC 3261 section 13.3.1.4).
void call_end_unacknowledged(phone& ph, const osip_message_t& answer);
// Both hang up, whatever the phase, and destroy the call even when nothing could be sent. Null is -1.
int phone_bye(phone& ph, std::unique_ptr<call> c);
int phone_cancel(phone& ph, std::unique_ptr<call> c);

// Asks the peer to call `target`, in place of the call `replaced` when there is one.
int phone_refer(phone& ph, call& c, std::string_view target, const call* replaced = nullptr,
                std::string_view server = {});

// Signals the first key of line.number in the current call.
int phone_dtmf(phone& ph, line& ln);
bool is_dtmf_digits(std::string_view text);
// As text, or with a content type as an RFC 2833 event.
int dtmf_with_sip_info(phone& ph, line& ln, std::optional<std::string_view> content_type);
int phone_flashhook(phone& ph, line& ln);

}  // namespace qnz
