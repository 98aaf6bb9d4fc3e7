/*
 * Plays the far end of SIP calls by chance. The steps that send pick a leg and a message by dice;
 * what comes back enters through a hook on the wire and ends in receive(), which updates the leg
 * and queues what needs an answer. answer(), do_chores() and leave() work those queues off. The
 * legs are shared by both directions, and a leg's state says what the daemon can be held to, so it
 * changes with what was sent, lost or late. One counter supplies the numbers for Call-IDs, tags,
 * branches and nonces.
 */
#include "walk/wild_peer.h"

#include <algorithm>
#include <cstdio>

#include "core/text.h"
#include "nat/stun.h"

namespace qnz::test {
namespace {

// The daemon's transactions live 32 s. It owes nothing for an answer that comes later.
constexpr msec IN_TIME = 30'000;
constexpr size_t REMEMBERED_DATAGRAMS = 12;
// some_leg() picks among this many of the newest candidates, so a long walk keeps working on calls
// that still matter.
constexpr int RECENT_LEGS = 5;

void show(const char* how, const sip_text& msg) {
    std::printf("      %s %s | %s | %.12s %s\n", how, msg.start_line.c_str(), msg.header("CSeq").c_str(),
                msg.call_id().c_str(), std::string(text_before(text_after(msg.body, 'c'), '\r')).c_str());
}

// CSeq is compared with its method. A CANCEL shares the Via of its INVITE, but "1 CANCEL" differs
// from "1 INVITE", so answering the CANCEL leaves the INVITE open for its own answer.
bool same_transaction(const sip_text& a, const sip_text& b) {
    return a.header("Via") == b.header("Via") && a.header("CSeq") == b.header("CSeq");
}

// A re-INVITE carries the tag we gave in the To header; the first INVITE of a call has none yet.
bool begins_call(const sip_text& request) {
    return request.method() == "INVITE" && request.tag("To").empty();
}

// A request that belongs to the INVITE's own transaction.
sip_text following(const sip_text& invite, const char* method) {
    // A response carries over the headers that identify the INVITE's transaction. A CANCEL needs
    // the same Via and CSeq number to be matched, so only the start line and the CSeq method are
    // replaced.
    sip_text request = response_to(invite, 0, "");
    request.start_line = format("%s %s SIP/2.0", method, invite.uri().c_str());
    return request.with({format("CSeq: %d %s", invite.cseq(), method)});
}

content typed(const std::string& type, std::string body, header_lines headers = {}) {
    headers.push_back("Content-Type: " + type);
    return {std::move(headers), std::move(body)};
}

}  // namespace

wild_peer::wild_peer(sip_peer& wire, dice& chance) : wire_(wire), dice_(chance) {
    // receive() may run in the middle of one of our own sends. Code that walks a queue while
    // sending therefore walks a copy or an emptied queue.
    wire_.unwrap = [this](const std::string& datagram) {
        receive(datagram);
        return "";
    };
}

wild_peer::~wild_peer() {
    // The hook holds a pointer to this object and must not outlive it.
    wire_.unwrap = nullptr;
}

bool wild_peer::call() {
    // An INVITE without a body leaves the offer to the daemon. new_request() notes its CSeq, and
    // the ACK then has to bring our SDP.
    content with{.body = dice_.percent(15) ? "" : some_sdp()};
    if (const leg* old = dice_.percent(15) ? some_leg() : nullptr) {
        // Tags in Replaces are named from the receiver's side, so the daemon's own tag is the
        // to-tag. An empty message with one To header serves to parse it.
        const std::string daemon_tag = sip_text{"", {"To: " + old->remote}}.tag("To");
        with.headers = {"Replaces: " + old->call_id + ";to-tag=" + daemon_tag +
                        ";from-tag=" + old->local_tag};
    }
    send(new_request(new_leg(), "INVITE", with));
    return true;
}

bool wild_peer::answer() {
    if (open_requests_.empty()) return false;
    // An older request may stay open for long this way, which is what makes late answers happen. A
    // provisional status leaves it in the queue to be answered again.
    const sip_text& request = dice_.percent(50) ? open_requests_.back() : dice_.among(open_requests_);
    reply(request, some_status(request));
    return true;
}

bool wild_peer::continue_call() {
    leg* in = some_leg();
    if (!in) return false;
    const int status = dice_.one_of({100, 180, 200, 200, 486, 503});
    // The whole table is built on each call, so every die in it is rolled whichever entry is
    // taken. The place of NOTIFY matters: it is entry 5, and is picked by that index below.
    const std::pair<const char*, content> requests[] = {
        {"INVITE", {.body = hold_sdp()}},
        {"INVITE", {.body = audio_sdp()}},
        {"INVITE", {.body = some_sdp()}},
        {"INVITE", {.body = dice_.one_of<std::string>({"", fax_sdp(), hold_sdp(), audio_sdp()})}},
        {"REFER", {{"Refer-To: <" + uri_of("300") + dice_.one_of({">", "?Replaces=x%3Bto-tag%3D1>"})}}},
        {"NOTIFY", typed("message/sipfrag", format("SIP/2.0 %d Report\r\n", status), {"Event: refer"})},
        {"INFO", typed("application/dtmf-relay", "Signal=5\r\nDuration=160\r\n")},
    };
    // A REFER counts as waiting for its report only while it is the last request received on the
    // leg.
    const bool awaits_report = in->received.method() == "REFER" && dice_.percent(70);
    const auto& [method, with] = awaits_report ? requests[5] : dice_.among(requests);
    send(new_request(*in, method, with));
    return true;
}

bool wild_peer::end_call() {
    leg* in = some_leg();
    // For a call that we started and that still rings, this step may send no more than a CANCEL;
    // the leg then changes when the INVITE's final response comes.
    if (in) end(*in);
    return in != nullptr;
}

bool wild_peer::send_stray_request() {
    const char* method =
        dice_.one_of({"OPTIONS", "MESSAGE", "NOTIFY", "BYE", "CANCEL", "ACK", "REFER", "UPDATE"});
    send(new_request(new_leg(), method,
                     typed("text/plain", "Voice-Message: 1/0", {"Event: message-summary"})));
    // The leg only lent its headers. If it stayed, leave() would send a BYE for it and some_leg()
    // could pick it.
    legs_.pop_back();
    return true;
}

bool wild_peer::repeat_datagram() {
    if (sent_.empty()) return false;
    const sip_text& msg = dice_.among(sent_);
    show("again", msg);
    // This goes past send(), so the copy is neither altered, lost nor remembered again. Lost
    // messages are remembered too, so the "repeat" may be the first copy to arrive.
    wire_.send(msg);
    return true;
}

void wild_peer::do_chores() {
    // Each queue is emptied before it is walked, so whatever arrives meanwhile waits for the next
    // round.
    for (const std::string& request : std::exchange(stun_requests_, {})) answer_stun(request);
    for (const sip_text& response : std::exchange(unacknowledged_, {})) acknowledge(response);
    // reply() erases from open_requests_, hence the copy. INVITE and REFER are left for answer()
    // to decide. With a mischief of 5, another request has a 15% chance to stay open until a later
    // round.
    for (const sip_text& request : std::deque(open_requests_)) {
        const bool routine = request.method() != "INVITE" && request.method() != "REFER";
        if (routine && !dice_.percent(3 * mischief)) reply(request, some_status(request));
    }
    wire_.other_datagrams.clear();
}

void wild_peer::leave() {
    for (const sip_text& request : std::deque(open_requests_))
        reply(request, request.method() == "INVITE" ? 486 : 200);
    do_chores();
    // Counted by index, because a send may bring in a new call, and growing the deque invalidates
    // iterators. A leg added that way is ended too.
    for (size_t i = 0; i < legs_.size(); ++i) {
        if (legs_[i].state == belief::ringing) end(legs_[i]);
        // Whatever we believe: our first BYE may have been lost.
        end_other_dialogs(legs_[i]);
        // Marking the leg as it is tested keeps a second leave() from sending another BYE, unless
        // a later answer to an INVITE has cleared the mark.
        if (std::exchange(legs_[i].gone, true)) continue;
        legs_[i].state = belief::over;
        send(new_request(legs_[i], "BYE"));
    }
}

std::set<std::string> wild_peer::believed_calls() const {
    std::set<std::string> ids;
    for (const leg& each : legs_) {
        // State none includes calls whose 2xx from us was lost or late. The daemon may or may not
        // hold those, so they are not listed.
        if (each.state == belief::ringing || each.state == belief::established) ids.insert(each.call_id);
    }
    return ids;
}

void wild_peer::receive(const std::string& datagram) {
    // A STUN binding request starts with a zero byte, which no SIP message does.
    if (datagram.starts_with('\0')) return stun_requests_.push_back(datagram);
    sip_text msg = sip_text::parse(datagram);
    msg.time = clock_now();
    if (msg.call_id().empty()) return;
    // Repeats are dropped by their full text. A repeated final response to an INVITE is the
    // exception: it means that our ACK did not arrive, so another is due. If one is already
    // waiting, nothing is added, which keeps a burst of repeats from bringing a burst of ACKs.
    if (!seen_.insert(datagram).second) {
        if (msg.status() >= 200 && msg.cseq_method() == "INVITE" && unacknowledged_.empty())
            unacknowledged_.push_back(msg);
        return;
    }
    show("<-", msg);
    // A request has status 0.
    msg.status() ? take_response(msg) : take_request(msg);
}

void wild_peer::take_request(const sip_text& request) {
    const std::string method = request.method();
    // An ACK is never answered, so it must not enter the open requests.
    if (method == "ACK") return;
    open_requests_.push_back(request);

    leg* in = find_leg(request.call_id());
    if (begins_call(request)) {
        // A second INVITE without a To tag, such as one sent again with credentials after a 401,
        // reuses the leg but resets all of it. We are the called side here, so our local address
        // comes from To and the remote one from From.
        if (!in) in = &legs_.emplace_back();
        *in = {{.call_id = request.call_id(),
                .local = request.header("To"),
                .local_tag = format("tag%d", ++serial_),
                .remote = request.header("From"),
                .target = request.uri_in("Contact")}};
    }
    if (!in) return;
    // Kept for two later decisions: continue_call() looks for a REFER, and reply() for a CANCEL.
    in->received = request;
    if (method == "BYE") {
        in->state = belief::over;
        in->gone = true;
    }
    // A 200 that crosses the CANCEL still makes a call.
    if (method == "CANCEL" && in->state == belief::ringing) in->state = belief::none;
}

void wild_peer::take_response(const sip_text& response) {
    leg* in = find_leg(response.call_id());
    const int status = response.status();
    if (!in || response.cseq_method() != "INVITE" || status == 100) return;
    // Final responses of both kinds need an ACK, even when they change nothing below. do_chores()
    // sends it later.
    if (status >= 200) unacknowledged_.push_back(response);
    // The daemon takes a re-INVITE of a call that is over for a new call.
    if (status < 300) in->gone = false;
    // A 2xx makes the dialog in which the call is ended, whatever we believed of the call.
    if (in->ours && status / 100 == 2) {
        in->remote = response.header("To");
        in->answered_as.insert(in->remote);
    }
    // From here on only the first INVITE counts. A 488 to a re-INVITE with CSeq 2 leaves an
    // established call standing, and a late answer does not revive one that is over.
    if (!in->ours || response.cseq() != 1 || in->state == belief::over) return;
    in->remote = response.header("To");
    in->state = status < 200 ? belief::ringing : status < 300 ? belief::established : belief::over;
}

void wild_peer::answer_stun(const std::string& request) {
    StunMsg msg;
    stunParseMessage(request, msg, false);
    // The parsed request is turned into the response, so the transaction ID by which the client
    // matches it stays in place.
    msg.msgHdr.msgType = STUN_BINDING_RESPONSE;
    msg.mappedAddress = {port_of(wire_.daemon_address), INADDR_LOOPBACK};
    wire_.send_raw(stunEncodeMessage(msg, "", false).value());
}

wild_peer::leg& wild_peer::new_leg() {
    const std::string daemon = format("sip:%s@%s", dice_.one_of({"100", "100", "100", "100", "101", "999"}),
                                      endpoint_text(wire_.daemon_address).c_str());
    // Call-ID and tag share one number, and the request built next takes the following one:
    // call7@far has tag7, and its INVITE the branch z9hG4bK8.
    ++serial_;
    return legs_.emplace_back(leg{{.call_id = format("call%d@far", serial_),
                                   .local = "\"Bob\" <" + uri_of(dice_.one_of({"200", "anonymous"})) + ">",
                                   .local_tag = format("tag%d", serial_),
                                   .remote = "<" + daemon + ">",
                                   .target = daemon},
                                  belief::none,
                                  true});
}

wild_peer::leg* wild_peer::find_leg(const std::string& call_id) {
    // Searched from the newest end. The pointer stays good while legs are added, since a deque
    // does not move its elements when it grows at an end.
    const auto found =
        std::find_if(legs_.rbegin(), legs_.rend(), [&](const leg& each) { return each.call_id == call_id; });
    return found == legs_.rend() ? nullptr : &*found;
}

// Mostly one that stands; else any of the latest, be it early or long over.
wild_peer::leg* wild_peer::some_leg() {
    std::vector<leg*> choice;
    // Rolled once for the whole choice, not for each leg.
    const bool any = dice_.percent(15 + mischief);
    for (leg& each : legs_) {
        if (any || each.state == belief::established) choice.push_back(&each);
    }
    // With eight candidates the first three go. The order of legs_ is the order of their creation.
    if (std::ssize(choice) > RECENT_LEGS) choice.erase(choice.begin(), choice.end() - RECENT_LEGS);
    return choice.empty() ? nullptr : dice_.among(choice);
}

// The leg is taken by reference because its CSeq counter must go on rising from request to
// request. An ACK alone does not raise it. Headers given by the caller are applied last, so that
// acknowledge() can put its own To, CSeq and Via in place of these.
sip_text wild_peer::new_request(leg& in, const std::string& method, const content& with) {
    sip_text request{method + " " + in.target + " SIP/2.0",
                     {
                         format("Via: SIP/2.0/UDP %s;branch=z9hG4bK%d", wire_.address().c_str(), ++serial_),
                         "From: " + in.local + ";tag=" + in.local_tag,
                         "To: " + in.remote,
                         "Call-ID: " + in.call_id,
                         format("CSeq: %d %s", method == "ACK" ? in.cseq : ++in.cseq, method.c_str()),
                         "Contact: <" + uri_of("far") + ">",
                     },
                     with.body};
    request.with(with.headers);
    // end() builds a CANCEL from this copy, so it aims at the latest INVITE of the leg.
    if (method == "INVITE") in.sent_invite = request;
    if (method == "INVITE" && with.body.empty()) in.without_offer.insert(in.cseq);
    return request;
}

void wild_peer::acknowledge(const sip_text& response) {
    leg* in = find_leg(response.call_id());
    if (!in) return;
    const bool offered_late = response.status() < 300 && in->without_offer.contains(response.cseq());
    // The numbers come from the response, as the leg may have sent further requests since. The ACK
    // of a refusal belongs to the INVITE's transaction and repeats its Via; that of a 2xx is a
    // transaction of its own and keeps the new branch.
    header_lines same{"To: " + response.header("To"), format("CSeq: %d ACK", response.cseq())};
    if (response.status() >= 300) same.push_back("Via: " + response.header("Via"));
    send(new_request(*in, "ACK", {same, offered_late ? some_sdp() : ""}));
}

void wild_peer::end_other_dialogs(leg& in) {
    for (const std::string& to : in.answered_as) {
        if (to == in.remote) continue;
        leg other = in;
        other.remote = to;
        send(new_request(other, "BYE"));
        // The BYE is built on a copy with another To, but the count is handed back: after CSeq 3,
        // this BYE has 4 and the next request 5.
        in.cseq = other.cseq;
    }
}

void wild_peer::end(leg& in) {
    // A CANCEL may cross the answer, so the call is over only when the INVITE is refused.
    if (in.ours && (in.state != belief::established || dice_.percent(mischief))) {
        send(following(in.sent_invite, "CANCEL"));
        // In state none we cannot tell whether the INVITE was answered, so a BYE follows the
        // CANCEL.
        if (in.state != belief::none) return;
    }
    // The leg is not marked gone, as this BYE may be lost; leave() sends one more.
    in.state = belief::over;
    send(new_request(in, "BYE"));
}

int wild_peer::some_status(const sip_text& request) {
    if (dice_.percent(mischief))
        return dice_.one_of({100, 199, 202, 302, 401, 403, 408, 423, 481, 491, 500, 603});
    if (request.method() == "REFER") return dice_.one_of({202, 202, 202, 407, 603});
    // Repeated entries are weights: 200 has four chances in eleven.
    if (begins_call(request)) return dice_.one_of({100, 180, 180, 183, 200, 200, 200, 200, 302, 407, 486});
    return dice_.percent(90) ? 200 : dice_.one_of({401, 407, request.method() == "INVITE" ? 488 : 200});
}

// The request is taken by value, because callers pass an element of open_requests_ that the next
// statement may erase.
void wild_peer::reply(sip_text request, int status) {
    if (status >= 200)
        std::erase_if(open_requests_, [&](auto& open) { return same_transaction(open, request); });
    const leg* known = find_leg(request.call_id());
    const content with = content_for(request, status);
    sip_text response = response_to(request, status,
                                    status == 100 ? ""
                                    : known       ? known->local_tag
                                                  : "server");
    response.with(with.headers).body = with.body;

    // Noted first, because the daemon may answer with a BYE at once.
    leg* in = begins_call(request) ? find_leg(request.call_id()) : nullptr;
    if (in && in->state != belief::over) {
        // An INVITE older than the limit still counts if it was ringing, because an earlier
        // provisional answer of ours had gone out in time.
        const bool in_time = clock_now() - request.time < IN_TIME || in->state == belief::ringing;
        const bool cancelled = in->received.method() == "CANCEL";
        if (status >= 300) in->state = belief::over;
        if (status / 100 == 2) in->state = in_time ? belief::established : belief::none;
        // This takes 180 to 189, so 183 rings while 100 and 199 change nothing. After a CANCEL
        // only a 2xx can still make a call.
        if (status / 10 == 18 && in_time && !cancelled) in->state = belief::ringing;
    }
    // The state is read again after sending, since a BYE may have come in during the send and
    // ended the call.
    if (!send(response) && in && in->state != belief::over) in->state = belief::none;
}

content wild_peer::content_for(const sip_text& request, int status) {
    // The common part fits both header names below. The 401 challenge comes without qop and the
    // 407 with it, so the client meets both forms of Digest.
    const std::string challenge = format("Authenticate: Digest realm=\"far\", nonce=\"%d\"", ++serial_);
    if (status == 401) return {{"WWW-" + challenge}};
    if (status == 407) return {{"Proxy-" + challenge + ", qop=\"auth\""}};
    if (status == 423) return {{"Min-Expires: 120"}};
    if (request.method() != "INVITE") return {};
    content with{{"Contact: <" + uri_of("far") + ">"}};
    if (dice_.percent(30)) with.headers.push_back("Record-Route: <" + uri_of("proxy") + ";lr>");
    // An offer of fax is mostly answered with fax, but in 30% of cases with whatever some_sdp()
    // gives.
    const bool fax = request.body.find("m=image") != std::string::npos;
    if (status == 183 || status / 100 == 2) with.body = fax && dice_.percent(70) ? fax_sdp() : some_sdp();
    return with;
}

std::string wild_peer::some_sdp() {
    if (!dice_.percent(mischief)) return dice_.percent(88) ? audio_sdp() : hold_sdp();
    // The session part alone, up to the first media line. It is used as it is, and with a lone
    // audio line added.
    const std::string head = audio_sdp().substr(0, audio_sdp().find("m="));
    return dice_.one_of<std::string>({"", "junk", head, head + "m=audio 4000 RTP/AVP 99\r\n", audio_sdp(0),
                                      fax_sdp(), audio_sdp(4000, "nowhere.invalid")});
}

std::string wild_peer::uri_of(const std::string& user) const {
    return "sip:" + user + "@" + wire_.address();
}

bool wild_peer::send(sip_text msg) {
    if (dice_.percent(mischief)) {
        msg.with({dice_.one_of({"Contact:", "Contact: *", "Refer-To:", "Event:", "Content-Type: text/plain",
                                "WWW-Authenticate:", "Proxy-Authenticate:", "Expires: 0"})});
    }
    // Remembered after any alteration and before the loss is rolled, so repeat_datagram() sends
    // exactly this text.
    sent_.push_back(msg);
    if (sent_.size() > REMEMBERED_DATAGRAMS) sent_.pop_front();
    const bool lost = dice_.percent(mischief);
    show(lost ? "lost" : "->", msg);
    if (!lost) wire_.send(msg);
    return !lost;
}

}  // namespace qnz::test
