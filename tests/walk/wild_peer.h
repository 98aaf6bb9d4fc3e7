// A far end that does as the dice say, behind a network that loses, delays and repeats. It remembers which
// calls it has reason to believe in. Everything that passes is printed.
#pragma once

#include <set>

#include "support/rig/sip_peer.h"
#include "walk/dice.h"

namespace qnz::test {

class wild_peer {
public:
    // Takes over the scripted peer's socket for as long as it lives.
    wild_peer(sip_peer& wire, dice& chance);
    ~wild_peer();

    // Each is one step, and says whether there was anything to do.
    bool call();
    bool answer();
    bool continue_call();
    bool end_call();
    bool send_stray_request();
    bool repeat_datagram();

    // What a peer's software does unasked: ACK, and answers to STUN, REGISTER and the like.
    void do_chores();
    // Answers what is open and ends every call.
    void leave();

    // The Call-IDs of the calls that ring or stand, and whose end neither side has sent.
    std::set<std::string> believed_calls() const;

    // The percentage of datagrams that are lost, and of messages that break the rules.
    int mischief = 0;

private:
    enum class belief { none, ringing, established, over };

    struct leg : dialog_state {
        belief state = belief::none;
        bool ours = false;            // we sent its first INVITE
        std::set<int> without_offer;  // our INVITEs, by CSeq
        bool gone = false;            // the daemon knows that it is over
        // The daemon's tags in the 2xx to our INVITEs. An INVITE sent before the first answer has no To
        // tag, and so begins a call of its own beside the first.
        std::set<std::string> answered_as;
    };

    void receive(const std::string& datagram);
    void take_request(const sip_text& request);
    void take_response(const sip_text& response);
    void answer_stun(const std::string& request);

    leg& new_leg();
    leg* find_leg(const std::string& call_id);
    leg* some_leg();
    sip_text new_request(leg& in, const std::string& method, const content& with = {});
    void acknowledge(const sip_text& response);
    void end(leg& in);
    void end_other_dialogs(leg& in);

    int some_status(const sip_text& request);
    void reply(sip_text request, int status);
    content content_for(const sip_text& request, int status);
    std::string some_sdp();
    std::string uri_of(const std::string& user) const;

    // Says whether it arrived.
    bool send(sip_text msg);

    sip_peer& wire_;
    dice& dice_;
    std::deque<leg> legs_;
    std::deque<sip_text> open_requests_;
    std::deque<sip_text> unacknowledged_;
    std::deque<std::string> stun_requests_;
    std::deque<sip_text> sent_;
    std::set<std::string> seen_;
    int serial_ = 0;
};

}  // namespace qnz::test
