// A call's session and channel at the media gateway, set up from its session descriptions.
#pragma once

#include <netinet/in.h>

#include <functional>
#include <string_view>

#include "mg/mgproto.h"
#include "phone/fwd.h"

namespace qnz {

// For a call that we place, and for one that comes in.
int phone_open_media(phone& ph, call& c);
int call_open_media(call& c);

int phone_close_media(phone& ph, call& c);
int call_close_media(call& c);
int phone_close_channel(phone& ph, call& c);

const channel_info* call_get_channel_info(const call& c);

int phone_set_channel_info(phone& ph, call& c);
int phone_set_rfc2833_channel_info(phone& ph, call& c);
int phone_set_t38_channel_info(phone& ph, call& c, int flag);

// Which description names the codec: the stored local one, or the remote one (for audio, an answer to it).
enum class sdp_source { remote, local };
enum class channel_start { enabled, disabled };

int phone_init_media(phone& ph, call& c, sdp_source source, channel_start start = channel_start::enabled);
int phone_init_t38_media(phone& ph, call& c, sdp_source source, int flag,
                         channel_start start = channel_start::enabled);

int phone_enable_media(phone& ph, call& c);
int phone_disable_media(phone& ph, call& c);
int phone_enable_media_conf(phone& ph, call& c);

// Has the gateway play one key as a telephone event.
int call_send_dtmf_event(call& c, char digit);

// Gets the address of a name, in network order.
using resolved_callback = std::function<void(in_addr_t)>;

// In network order: a dotted address, else the cached one. A name that is neither stands for the account's
// proxy (0 without one) until a name server answers; then `resolved` gets its address. Never waits, since the
// name comes from a peer.
in_addr_t sdp_c_addr_resolver(phone& ph, std::string_view address, const alias* acc,
                              resolved_callback resolved);

// The same for a name of our own configuration, waiting up to 5 s for the answer in place of the callback.
in_addr_t sdp_c_addr_resolver_wait(phone& ph, std::string_view address, const alias* acc);

}  // namespace qnz
