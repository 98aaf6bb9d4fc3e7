// A line's client of the media gateway: a control connection, and one more connection for each media session.
// Every operation waits for its reply, for MG_TIMEOUT at most.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/unique_fd.h"
#include "core/weak_ref.h"
#include "mg/mgconnect.h"
#include "mg/mgproto.h"

namespace qnz {

constexpr int MG_MAX_SESSIONS = 16;
constexpr size_t MG_MAX_CHANNELS = 16;

// Each channel as the gateway last reported it, in the order of opening.
struct mg_channel_table {
    int ses_id = -1;
    std::vector<channel_info> channels;
};

// A session whose connection broke keeps its id until it is closed, so the id never passes to another call.
struct mg_session {
    unique_fd fd;
    int type = 0;
    mg_channel_table channels;
};

struct mgcli : ref_target {
    ~mgcli();

    unique_fd fd;
    std::string addr;
    media_gateway_info info;
    std::array<std::unique_ptr<mg_session>, MG_MAX_SESSIONS> sessions;
};

// Connects and fetches the gateway's information; null on failure.
std::unique_ptr<mgcli> create_mgcli(std::string_view address);

// The client has no options to get or set (-1) and nothing to query (0).
int mgcli_getopt(mgcli& client);
int mgcli_setopt(mgcli& client);
int mgcli_query(mgcli& client);
const media_gateway_info& mgcli_getinfo(const mgcli& client);

// The lowest free session id, or -1.
int mgcli_create_session(mgcli& client, int type);
int mgcli_close_session(mgcli& client, int ses_id);
mg_session* mgcli_get_session(mgcli& client, int ses_id);
const mg_channel_table* mgcli_get_session_info(mgcli& client, int ses_id);
int mgcli_set_session_attr(mgcli& client, int ses_id, std::string_view name, std::string_view value);

// The channel id in the gateway's reply, or -1.
int mgcli_open_channel(mgcli& client, int ses_id, const channel_info& channel);
int mgcli_close_channel(mgcli& client, int ses_id, std::uint32_t channel_id);
// Asks the gateway nothing. The record is valid until the session's next operation.
const channel_info* mgcli_get_channel_info(mgcli& client, int ses_id, std::uint32_t channel_id);
int mgcli_set_channel_info(mgcli& client, int ses_id, std::uint32_t channel_id, const channel_info& channel);
int mgcli_set_channel_enable(mgcli& client, int ses_id, std::uint32_t channel_id, mg_enable_mode mode);
int mgcli_send_event(mgcli& client, const mg_event& event);

// The same for a line that may have no client: then they send nothing and give -1 or null.
inline const media_gateway_info* mg_getinfo(mgcli* client) {
    return client ? &mgcli_getinfo(*client) : nullptr;
}
inline int mg_create_session(mgcli* client, int type) {
    return client ? mgcli_create_session(*client, type) : -1;
}
inline int mg_close_session(mgcli* client, int ses_id) {
    return client ? mgcli_close_session(*client, ses_id) : -1;
}
inline int mg_set_session_attr(mgcli* client, int ses_id, std::string_view name, std::string_view value) {
    return client ? mgcli_set_session_attr(*client, ses_id, name, value) : -1;
}
inline int mg_open_channel(mgcli* client, int ses_id, const channel_info& channel) {
    return client ? mgcli_open_channel(*client, ses_id, channel) : -1;
}
inline int mg_close_channel(mgcli* client, int ses_id, std::uint32_t channel_id) {
    return client ? mgcli_close_channel(*client, ses_id, channel_id) : -1;
}
inline const channel_info* mg_get_channel_info(mgcli* client, int ses_id, std::uint32_t channel_id) {
    return client ? mgcli_get_channel_info(*client, ses_id, channel_id) : nullptr;
}
inline int mg_set_channel_info(mgcli* client, int ses_id, std::uint32_t channel_id,
                               const channel_info& channel) {
    return client ? mgcli_set_channel_info(*client, ses_id, channel_id, channel) : -1;
}
inline int mg_set_channel_enable(mgcli* client, int ses_id, std::uint32_t channel_id, mg_enable_mode mode) {
    return client ? mgcli_set_channel_enable(*client, ses_id, channel_id, mode) : -1;
}
inline int mg_send_event(mgcli* client, const mg_event& event) {
    return client ? mgcli_send_event(*client, event) : -1;
}

}  // namespace qnz
