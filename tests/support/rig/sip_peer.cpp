/*
 * Plays a SIP server or phone at the far end on one UDP socket. serve() reads datagrams and passes
 * them to receive(), which notes their times, learns the daemon's side of a dialog from answers,
 * and then either replies on its own or puts the message into the inbox. The expect functions take
 * messages out of there. send() transmits and lets the daemon react, whereas automatic answers
 * only transmit, because they are made while the daemon is already being served.
 */
#include "support/rig/sip_peer.h"

#include <algorithm>

#include "core/log.h"
#include "core/text.h"

namespace qnz::test {
namespace {

constexpr std::string_view SERVER_TAG = "server";

// The daemon notes in the Via where the request came from, so only its branch stays the same.
std::string transaction_key(const sip_text& msg) {
    const std::string via = msg.header("Via");
    const size_t branch = via.find(";branch=");
    const std::string id =
        branch == std::string::npos ? via : via.substr(branch, via.find(';', branch + 1) - branch);
    // The CSeq tells apart requests that share a branch: an INVITE and its CANCEL give
    // ";branch=z9hG4bK71 INVITE" and ";branch=z9hG4bK71 CANCEL".
    return id + msg.header("CSeq");
}

bool is_sip(std::string_view datagram) {
    return text_before(datagram, '\n').find("SIP/2.0") != std::string_view::npos;
}

}  // namespace

call_leg sip_peer::invite(std::string_view user, const call_options& options) {
    dialog_state& dialog = new_dialog(user, options.from, options.name);
    // Only the request line changes; the To header still names the user.
    if (!options.uri.empty()) dialog.target = options.uri;
    call_leg leg(*this, dialog);
    leg.request("INVITE", {options.headers, options.body});
    return leg;
}

call_leg sip_peer::expect_invite(const located_text& user) {
    // A To tag marks a re-INVITE within an existing call, which is left for that call's leg.
    const auto invite =
        take([](const sip_text& msg) { return msg.method() == "INVITE" && msg.tag("To").empty(); });
    // The entry is made even if no INVITE came, since a leg has to be returned. Its target then
    // stays empty, and wind_down() sends nothing for it.
    dialog_state& dialog = dialogs_.emplace_back();
    dialog.local_tag = unique("tag");
    if (!invite || !invite->uri().starts_with("sip:" + user.value + "@")) {
        user.fail("expected an INVITE for " + user.value + " but got " +
                  (invite ? invite->start_line : describe_inbox()));
    }
    if (invite) {
        dialog.call_id = invite->call_id();
        // As the called side we swap the roles: their To becomes our From in later requests, and
        // their From, with the daemon's tag, our To.
        dialog.local = invite->header("To");
        dialog.remote = invite->header("From");
        dialog.target = invite->uri_in("Contact");
        dialog.received = dialog.received_invite = *invite;
    }
    return {*this, dialog};
}

sip_text sip_peer::expect(const located_text& method) {
    const auto request = take([&](const sip_text& msg) { return msg.method() == method.value; });
    if (!request) method.fail("expected " + method.value + " but got " + describe_inbox());
    return request.value_or(sip_text{});
}

sip_text sip_peer::reply(const sip_text& request, int status, const content& with) {
    sip_text response = response_to(request, status, SERVER_TAG).with(with.headers);
    response.body = with.body;
    send(response);
    return response;
}

sip_text sip_peer::ask(std::string_view method, std::string_view user, const content& with) {
    const sip_text request = new_request(new_dialog(user, "200", "Bob"), method, 1, with);
    // The request is a copy and needs the dialog no longer. Dropping it keeps wind_down() from
    // sending a BYE for something that was never a call.
    dialogs_.pop_back();
    send(request);
    return take([&](const sip_text& msg) { return msg.call_id() == request.call_id(); }).value_or(sip_text{});
}

void sip_peer::expect_nothing(const located_text& where) {
    if (!inbox_.empty()) where.fail("expected nothing but got " + describe_inbox());
    // Emptied after a failure too, so that the same messages are not reported again by the next
    // check.
    inbox_.clear();
}

void sip_peer::send(const sip_text& msg) {
    transmit(msg);
    settle_();
}

void sip_peer::send_raw(std::string_view datagram) {
    transmit_raw(datagram);
    settle_();
}

std::vector<msec> sip_peer::arrivals(const sip_text& msg) const {
    // Retransmissions have the same text and so share one entry. Arrivals at 1000, 1500 and 2500
    // give 0, 500 and 1500; a message that never came gives an empty list.
    const auto found = arrivals_.find(msg.text());
    std::vector<msec> times = found == arrivals_.end() ? std::vector<msec>{} : found->second;
    for (msec& time : times) time -= found->second.front();
    return times;
}

bool sip_peer::serve() {
    bool served = false;
    while (auto datagram = socket_.receive()) {
        receive(unwrap ? unwrap(datagram->data) : datagram->data);
        served = true;
    }
    return served;
}

void sip_peer::wind_down() {
    // From here on requests are answered at once and nothing enters the inbox, so the messages
    // below need no expectations.
    winding_down_ = true;
    // The map is emptied first, because each final answer erases its request from it, which would
    // disturb a loop over the map itself.
    for (const auto& [key, request] : std::exchange(open_requests_, {})) answer_at_once(request, 200);
    settle_();
    for (dialog_state& dialog : dialogs_) {
        call_leg leg(*this, dialog);
        if (!dialog.sent_invite.lines.empty()) leg.cancel();
        if (!dialog.target.empty()) leg.bye();
    }
}

dialog_state& sip_peer::new_dialog(std::string_view user, std::string_view from, std::string_view name) {
    const std::string daemon = format("sip:%.*s@%s", SV_ARG(user), endpoint_text(daemon_address).c_str());
    // The remote address has no tag yet, and the target is the daemon's plain address. Both are
    // updated by learn_from() when the first INVITE is answered.
    return dialogs_.emplace_back(dialog_state{
        .call_id = unique("call") + "@far",
        .local = format("\"%.*s\" <sip:%.*s@%s>", SV_ARG(name), SV_ARG(from), address().c_str()),
        .local_tag = unique("tag"),
        .remote = "<" + daemon + ">",
        .target = daemon,
    });
}

// Each call makes a new branch and thereby a new transaction. A request that belongs to the
// INVITE's own transaction is built by call_leg::follow_invite() instead.
sip_text sip_peer::new_request(dialog_state& dialog, std::string_view method, int cseq, const content& with) {
    sip_text request{
        format("%.*s %s SIP/2.0", SV_ARG(method), dialog.target.c_str()),
        {
            "Via: SIP/2.0/UDP " + address() + ";branch=" + unique("z9hG4bK"),
            "From: " + dialog.local + ";tag=" + dialog.local_tag,
            "To: " + dialog.remote,
            "Call-ID: " + dialog.call_id,
            format("CSeq: %d %.*s", cseq, SV_ARG(method)),
            "Contact: <sip:far@" + address() + ">",
        },
        with.body,
    };
    return request.with(with.headers);
}

std::optional<sip_text> sip_peer::take(const std::function<bool(const sip_text&)>& matches) {
    // The oldest match wins, so messages are taken in the order of their arrival.
    const auto found = std::find_if(inbox_.begin(), inbox_.end(), matches);
    if (found == inbox_.end()) return std::nullopt;
    sip_text msg = std::move(*found);
    inbox_.erase(found);
    return msg;
}

void sip_peer::receive(std::string datagram) {
    if (!is_sip(datagram)) {
        other_datagrams.push_back(std::move(datagram));
        return;
    }
    sip_text msg = sip_text::parse(datagram);
    msg.time = clock_now();
    // Every arrival is noted, also of messages that are answered automatically or dropped as
    // repeats below.
    std::vector<msec>& times = arrivals_[msg.text()];
    times.push_back(msg.time);

    const std::string method = msg.method();
    // An empty method means a response. It is learned from before the scenario gets to see it, so
    // that an ACK sent next already has the tag and the target.
    if (method.empty()) learn_from(msg);
    if (winding_down_ || answers.contains(method)) {
        // Repeated requests are answered again here, as the first answer may not have settled the
        // matter. Without an automatic answer only the first copy reaches the inbox.
        if (!method.empty()) answer_at_once(msg, winding_down_ ? 200 : answers[method]);
    } else if (times.size() == 1) {
        // Remembered until a final answer goes out, so that wind_down() can finish what the
        // scenario left unanswered.
        if (!method.empty()) open_requests_[transaction_key(msg)] = msg;
        inbox_.push_back(std::move(msg));
    }
}

// The answer to our first INVITE brings the daemon's tag and target.
void sip_peer::learn_from(const sip_text& response) {
    for (dialog_state& dialog : dialogs_) {
        // Only answers to the dialog's latest INVITE match; those to a BYE or CANCEL differ in the
        // CSeq.
        if (transaction_key(response) != transaction_key(dialog.sent_invite)) continue;
        // The answer to a re-INVITE, be it a refusal, keeps the tag.
        if (dialog.sent_invite.tag("To").empty()) dialog.remote = response.header("To");
        // The Contact of a redirection or refusal names no party to this dialog, so it must not
        // become the target.
        if (response.status() < 300 && !response.header("Contact").empty())
            dialog.target = response.uri_in("Contact");
    }
}

void sip_peer::answer_at_once(const sip_text& request, int status) {
    if (request.method() == "ACK") return;
    // Accepting a call now would create a new one that somebody would have to end.
    if (request.method() == "INVITE" && winding_down_) status = 486;
    transmit(response_to(request, status, SERVER_TAG));
}

void sip_peer::transmit(const sip_text& msg) {
    // A provisional answer such as 180 leaves the request open; 200 or above closes it.
    if (msg.status() >= 200) open_requests_.erase(transaction_key(msg));
    transmit_raw(msg.text());
}

void sip_peer::transmit_raw(std::string_view datagram) {
    socket_.send(wrap ? wrap(std::string(datagram)) : std::string(datagram), daemon_address);
}

std::string sip_peer::unique(std::string_view prefix) {
    // The port keeps peers apart and the serial number the names of one peer: port 40000 gives
    // "tag40000-1", then "tag40000-2".
    return format("%.*s%d-%d", SV_ARG(prefix), port(), ++serial_);
}

std::string sip_peer::describe_inbox() const {
    std::string text;
    for (const sip_text& msg : inbox_) text += "\n  " + msg.start_line + " (" + msg.header("CSeq") + ")";
    return text.empty() ? "nothing" : text;
}

}  // namespace qnz::test
