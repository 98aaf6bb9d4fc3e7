/*
 * Plays the far end's side of one dialog on top of a sip_peer, which owns the socket and the
 * inbox. Each expect function takes the oldest message of this Call-ID out of the inbox and
 * reports a mismatch at the scenario's line. Requests that arrive are remembered in the dialog, so
 * the reply functions know what to answer. Sending lets the daemon react before it returns, so
 * expectations can follow without a wait.
 */
#include "core/log.h"
#include "core/text.h"
#include "support/rig/sip_peer.h"

namespace qnz::test {
namespace {

// Keeps the scenario's line for a step that the rig takes on its behalf.
template <class T>
located<T> at(const located_text& where, T value) {
    return {std::move(value), where.file, where.line};
}

}  // namespace

sip_text call_leg::expect(const located<int>& status) {
    // A 100 is passed over unless it is the status asked for, so a scenario need not mention it.
    const auto msg = peer_->take([&](const sip_text& each) {
        return each.call_id() == dialog_->call_id && (each.status() != 100 || status.value == 100);
    });
    if (!msg || msg->status() != status.value) {
        status.fail(
            format("expected %d but got %s", status.value, msg ? msg->start_line.c_str() : "nothing"));
    }
    // A 100 that was passed over has the same Via as the answer just taken. Left in the inbox, it
    // would trip a later expect_nothing().
    std::erase_if(peer_->inbox_, [&](const sip_text& each) {
        return msg && each.status() == 100 && each.header("Via") == msg->header("Via");
    });
    // A refusal is acknowledged by the transaction layer of any real peer.
    if (msg && msg->status() >= 300 && msg->cseq_method() == "INVITE") {
        // The To header comes from the refusal, because the INVITE itself may lack the daemon's
        // tag.
        peer_->send(follow_invite("ACK").with({"To: " + msg->header("To")}));
    }
    return msg.value_or(sip_text{});
}

sip_text call_leg::expect(const located_text& method) {
    const auto msg = peer_->take(
        [&](const sip_text& each) { return each.call_id() == dialog_->call_id && each.status() != 100; });
    if (!msg || msg->method() != method.value) {
        method.fail("expected " + method.value + " but got " + (msg ? msg->start_line : "nothing"));
        return {};
    }
    // An ACK gets no answer, so it must not displace the request that reply() would answer next.
    // The INVITE is also kept apart, so that it can still be answered after a CANCEL has come in.
    if (method.value != "ACK") dialog_->received = *msg;
    if (method.value == "INVITE") dialog_->received_invite = *msg;
    return *msg;
}

void call_leg::expect_nothing(const located_text& where) {
    const auto msg = peer_->take([&](const sip_text& each) { return each.call_id() == dialog_->call_id; });
    if (msg) where.fail("expected nothing but got " + msg->start_line);
}

sip_text call_leg::reply(int status, const content& with) {
    return send_reply(dialog_->received, status, with);
}

sip_text call_leg::reply_to_invite(int status, const content& with) {
    return send_reply(dialog_->received_invite, status, with);
}

sip_text call_leg::request(std::string_view method, const content& with) {
    const sip_text msg = peer_->new_request(*dialog_, method, ++dialog_->cseq, with);
    // This must precede the sending, during which the answer can already arrive and be matched
    // against the stored INVITE.
    if (method == "INVITE") dialog_->sent_invite = msg;
    peer_->send(msg);
    return msg;
}

sip_text call_leg::ack(std::string sdp) {
    // The ACK for a success is a request with a branch of its own, but it repeats the CSeq number
    // of the INVITE: INVITE 3 gets ACK 3. The counter is not raised.
    const sip_text msg =
        peer_->new_request(*dialog_, "ACK", dialog_->sent_invite.cseq(), {.body = std::move(sdp)});
    peer_->send(msg);
    return msg;
}

sip_text call_leg::cancel() {
    const sip_text msg = follow_invite("CANCEL");
    peer_->send(msg);
    return msg;
}

sip_text call_leg::answer(const located_text& sdp) {
    reply_to_invite(200, {.body = sdp.value});
    return expect(at<std::string>(sdp, "ACK"));
}

sip_text call_leg::accept(const located_text& method) {
    const sip_text msg = expect(method);
    if (msg.method() == "INVITE") {
        // An empty method means that expect() has already failed, and then there is nothing to
        // answer.
        answer(at(method, audio_sdp()));
    } else if (!msg.method().empty()) {
        reply(msg.method() == "REFER" ? 202 : 200);
    }
    return msg;
}

sip_text call_leg::renegotiate(const located_text& sdp) {
    reinvite(sdp.value);
    const sip_text ok = expect(at(sdp, 200));
    ack();
    return ok;
}

void call_leg::hang_up(const located_text& where) {
    bye();
    expect(at(where, 200));
}

std::string call_leg::replaces() const {
    // The tag is parsed out of the remote address by dressing that up as a To header. It is the
    // to-tag because the daemon, as receiver of the header, looks for its own tag there.
    const std::string daemon_tag = sip_text{"", {"To: " + dialog_->remote}}.tag("To");
    return dialog_->call_id + ";to-tag=" + daemon_tag + ";from-tag=" + dialog_->local_tag;
}

// A request that belongs to the transaction of our last INVITE.
sip_text call_leg::follow_invite(std::string_view method) const {
    const sip_text& invite = dialog_->sent_invite;
    sip_text msg{format("%.*s %s SIP/2.0", SV_ARG(method), invite.uri().c_str())};
    for (const char* name : {"Via", "From", "To", "Call-ID"})
        msg.lines.push_back(name + (": " + invite.header(name)));
    // The number stays and only the method changes, so "CSeq: 2 INVITE" is followed by "CSeq: 2
    // CANCEL". With the copied Via this ties the two together.
    msg.lines.push_back(format("CSeq: %d %.*s", invite.cseq(), SV_ARG(method)));
    return msg;
}

sip_text call_leg::send_reply(const sip_text& request, int status, const content& with) {
    sip_text response = response_to(request, status, status == 100 ? "" : dialog_->local_tag);
    response.with({"Contact: <sip:far@" + peer_->address() + ">"}).with(with.headers);
    response.body = with.body;
    peer_->send(response);
    return response;
}

}  // namespace qnz::test
