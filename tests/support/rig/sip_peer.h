// The scripted far end: registrar, proxy and every other party in one UDP socket. Whatever it sends, the
// daemon has finished reacting to when the call returns.
#pragma once

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>

#include "support/loopback_socket.h"
#include "support/rig/located.h"
#include "support/rig/sip_text.h"

namespace qnz::test {

class sip_peer;

// What a scripted message has besides the headers of its dialog, which `headers` can replace.
struct content {
    header_lines headers;
    std::string body;
};

// Who calls, and with what.
struct call_options {
    std::string from = "200";
    std::string name = "Bob";
    header_lines headers;
    std::string body = audio_sdp();
    std::string uri;  // in place of the usual Request-URI
};

// The far end's half of a dialog.
struct dialog_state {
    std::string call_id;
    std::string local;  // the From of its requests, without the tag
    std::string local_tag;
    std::string remote;  // their To, with the daemon's tag once it is known
    std::string target;
    int cseq = 0;
    sip_text sent_invite;
    sip_text received;  // the request that reply() answers
    sip_text received_invite;
};

// One call, as the far end sees it. Copies are the same call.
class call_leg {
public:
    call_leg(sip_peer& peer, dialog_state& dialog) : peer_(&peer), dialog_(&dialog) {}

    // The next message of this call. A 100 is skipped unless it is asked for; a refused INVITE is
    // acknowledged.
    sip_text expect(const located<int>& status);
    sip_text expect(const located_text& method);
    void expect_nothing(const located_text& where = "");

    // Answers the request last expected, or the INVITE last expected.
    sip_text reply(int status, const content& with = {});
    sip_text reply_to_invite(int status, const content& with = {});

    sip_text request(std::string_view method, const content& with = {});
    sip_text reinvite(std::string sdp) { return request("INVITE", {.body = std::move(sdp)}); }
    sip_text bye() { return request("BYE"); }
    sip_text ack(std::string sdp = "");
    sip_text cancel();

    // Whole exchanges. answer() sends 200 to the daemon's INVITE and gives the ACK; accept() answers the
    // daemon's next request, such as a BYE or a re-INVITE, with 200 (a REFER with 202) and gives that
    // request; renegotiate() sends a re-INVITE, acknowledges its 200 and gives it; hang_up() sends BYE and
    // sees it answered.
    sip_text answer(const located_text& sdp = audio_sdp());
    sip_text accept(const located_text& method);
    sip_text renegotiate(const located_text& sdp);
    void hang_up(const located_text& where = "");

    // The daemon's INVITE last expected.
    const sip_text& invite() const { return dialog_->received_invite; }
    const dialog_state& dialog() const { return *dialog_; }
    // The value of a Replaces header that names this call to the daemon.
    std::string replaces() const;

private:
    sip_text follow_invite(std::string_view method) const;
    sip_text send_reply(const sip_text& request, int status, const content& with);

    sip_peer* peer_;
    dialog_state* dialog_;
};

class sip_peer {
public:
    explicit sip_peer(std::function<void()> settle) : settle_(std::move(settle)) {}

    // "127.0.0.1:port"
    std::string address() const { return endpoint_text(socket_.address()); }
    std::uint16_t port() const { return socket_.port(); }

    // Calls one of the daemon's numbers, and takes a call from the daemon.
    call_leg invite(std::string_view user, const call_options& options = {});
    call_leg expect_invite(const located_text& user);

    // Outside a call. expect() takes the oldest request of that method, wherever it stands in the inbox.
    sip_text expect(const located_text& method);
    sip_text reply(const sip_text& request, int status, const content& with = {});
    // Sends a request for that user, and gives the answer; one with status 0 when there is none.
    sip_text ask(std::string_view method, std::string_view user, const content& with = {});

    void expect_nothing(const located_text& where = "");
    // What has not been expected yet, oldest first. Repetitions never get here.
    std::deque<sip_text> take_inbox() { return std::exchange(inbox_, {}); }

    void send(const sip_text& msg);
    void send_raw(std::string_view datagram);

    // When this very message arrived, counted from its first arrival.
    std::vector<msec> arrivals(const sip_text& msg) const;

    // Requests of these methods are answered with that status at once, and never reach the inbox.
    std::map<std::string, int> answers;
    // Datagrams that are not SIP, such as keepalives.
    std::vector<std::string> other_datagrams;
    // A signalling cipher.
    std::function<std::string(std::string)> wrap, unwrap;
    sockaddr_in daemon_address{};

    bool serve();
    // Ends every call, and from now on agrees to everything but new calls.
    void wind_down();

private:
    friend class call_leg;

    dialog_state& new_dialog(std::string_view user, std::string_view from, std::string_view name);
    sip_text new_request(dialog_state& dialog, std::string_view method, int cseq, const content& with);
    std::optional<sip_text> take(const std::function<bool(const sip_text&)>& matches);
    void receive(std::string datagram);
    void learn_from(const sip_text& response);
    void answer_at_once(const sip_text& request, int status);
    void transmit(const sip_text& msg);
    void transmit_raw(std::string_view datagram);
    std::string unique(std::string_view prefix);
    std::string describe_inbox() const;

    loopback_socket socket_;
    std::function<void()> settle_;
    std::deque<sip_text> inbox_;
    std::map<std::string, std::vector<msec>> arrivals_;
    std::map<std::string, sip_text> open_requests_;  // the daemon's, by Via and CSeq, until answered
    std::list<dialog_state> dialogs_;
    int serial_ = 0;
    bool winding_down_ = false;
};

}  // namespace qnz::test
