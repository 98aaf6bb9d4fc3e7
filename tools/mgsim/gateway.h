// A stand-in for the media gateway. It speaks the whole protocol and carries no audio.
//
// Each request leaves one line. Sessions are numbered from 1 in the order of their first request:
//
//   info                                  1 enable on (off, conference)
//   1 open                                1 dtmf 5/101
//   1 set ulaw/0 remote 127.0.0.1:4000    1 attr crypt=YIQ
//   1 set rfc2833/101                     1 close channel
//   1 open refused                        1 close (the session's connection ended)
#pragma once

#include <poll.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/address.h"
#include "core/unique_fd.h"
#include "mg/mgproto.h"
#include "mgsim/session.h"

namespace qnz::mgsim {

class gateway {
public:
    gateway();
    ~gateway() { go_away(); }
    gateway(const gateway&) = delete;
    gateway& operator=(const gateway&) = delete;

    // Takes the client's forms of address. Gives the text that reaches it, so TCP port 0 picks a free port.
    std::optional<std::string> listen(std::string_view address);

    // Answers whatever has arrived, without waiting, and says whether there was anything.
    bool serve();
    // What to wait on before the next serve().
    std::vector<pollfd> descriptors() const;

    // The lines since the last call.
    std::vector<std::string> take_requests();
    int open_sessions() const;
    // An open session's first channel as it now stands, or null.
    const channel_info* channel(int session_number) const;

    // Answers requests with this code by an error.
    void refuse(mg_message request) { refused_.push_back(request); }
    // Keeps its connections but reads nothing from them.
    void stall() { stalled_ = true; }
    // Closes every connection, as a restart does. Its sessions end without a "close" line.
    void drop_connections() { connections_.clear(); }
    // Drops the connections and stops listening.
    void go_away();
    // Undoes refuse(), stall() and go_away().
    int come_back();

    // What it reports: at first one audio device with the built-in codecs.
    media_gateway_info info;
    // Session 1 is given this local RTP port, session 2 the next even one, and so on.
    int first_rtp_port = 20'000;
    // May change the body of each reply before it is sent.
    std::function<void(std::string&)> tamper;

private:
    struct listener {
        sock_address address;
        unique_fd fd;
    };
    struct connection {
        unique_fd fd;
        std::string input;
        std::optional<mgsim::session> session;
    };

    bool accept_from(listener& from);
    bool read_from(connection& peer);
    void answer_frames(connection& peer);
    session start_session();
    std::string answer(connection& peer, std::string_view request);
    void hang_up(connection& peer);

    std::vector<listener> listeners_;
    std::vector<connection> connections_;
    std::vector<std::string> requests_;
    std::vector<mg_message> refused_;
    bool stalled_ = false;
    int sessions_started_ = 0;
};

}  // namespace qnz::mgsim
