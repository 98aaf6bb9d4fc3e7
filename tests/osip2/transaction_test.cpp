/*
 * Checks how the transaction layer finds the transaction a message belongs to, when it refuses to
 * start one, and how its queues and lists behave under load. Messages are built from sip_text,
 * turned into events and either run through the fixture or just looked up in its osip object. The
 * matching tests keep a single transaction alive at a time, so a hit can mean that one alone.
 */
#include "layer_rig.h"
#include "osip2/fsm.h"

namespace qnz::test {
namespace {

using TransactionLayer = layer_rig;

// A branch that starts with z9hG4bK decides together with the sender's host, port and method,
// where a missing port equals 5060 and an ACK counts as its INVITE. With another branch or none,
// the whole Via, the Call-ID, the CSeq number and the tags must agree. There an ACK may carry a To
// tag that the INVITE lacked, but not one that differs from the INVITE's.
TEST_F(TransactionLayer, MatchesRequestsByBranchOrByTheOlderRules) {
    const std::string old_via = "SIP/2.0/UDP 192.0.2.1;branch=1", bare_via = "SIP/2.0/UDP 192.0.2.1";
    const std::string tagged = "<sip:bob@b.example>;tag=b";
    const struct {
        sip_text first, second;
        bool matches;
    } cases[] = {
        {{}, {.call_id = "other"}, true},
        {{}, {.method = "ACK"}, true},
        {{}, {.method = "CANCEL"}, false},
        {{.method = "BYE"}, {.method = "INFO"}, false},
        {{}, {.via = "SIP/2.0/UDP 192.0.2.1;branch=z9hG4bK2"}, false},
        {{}, {.via = "SIP/2.0/UDP 192.0.2.2;branch=z9hG4bK1"}, false},
        {{}, {.via = "SIP/2.0/UDP 192.0.2.1:5060;branch=z9hG4bK1"}, true},
        {{}, {.via = "SIP/2.0/UDP 192.0.2.1:5061;branch=z9hG4bK1"}, false},
        {{}, {.via = bare_via}, false},
        {{}, {.via = bare_via + ";branch"}, false},
        {{.via = bare_via}, {.via = bare_via}, true},
        {{.via = old_via}, {.via = old_via}, true},
        {{.via = old_via}, {.via = old_via + ";rport"}, false},
        {{.via = old_via}, {.via = old_via, .call_id = "1"}, false},
        {{.via = old_via}, {.via = old_via, .cseq = "8 INVITE"}, false},
        {{.via = old_via}, {.via = old_via, .from = "<sip:alice@a.example>;tag=x"}, false},
        {{.via = old_via}, {.via = old_via, .to = tagged}, false},
        {{.via = old_via}, {.method = "ACK", .via = old_via, .to = tagged}, true},
        {{.via = old_via, .to = tagged}, {.method = "ACK", .via = old_via, .to = tagged + "x"}, false},
    };
    for (const auto& c : cases) {
        osip_transaction_t* tr = receive(c.first);
        ASSERT_TRUE(tr);
        // The second message is only looked up, not received, so it cannot start a transaction of
        // its own.
        EXPECT_EQ(osip_find_transaction(osip, c.second.received()) == tr, c.matches)
            << c.first.text() << c.second.text();
        // Many cases begin with the same request. If its transaction stayed, the next receive()
        // would be taken for a repetition and return the old one.
        osip_transaction_free(*tr);
    }
}

// A CANCEL is matched like a repetition, except that its method differs and that the older rules
// also compare the request URI. Its CSeq has to repeat the number alone: "7 CANCEL" names "7
// INVITE", while "8 CANCEL" does not. A BYE cannot be cancelled, even with the same branch.
TEST_F(TransactionLayer, FindsTheInviteThatACancelNames) {
    const std::string old_via = "SIP/2.0/UDP 192.0.2.1;branch=1", bare_via = "SIP/2.0/UDP 192.0.2.1";
    const struct {
        sip_text invite, cancel;
        bool matches;
    } cases[] = {
        {{}, {.method = "CANCEL", .call_id = "other"}, true},
        {{}, {.method = "CANCEL", .via = "SIP/2.0/UDP 192.0.2.1:5060;branch=z9hG4bK1;rport"}, true},
        {{}, {.method = "CANCEL", .via = "SIP/2.0/UDP 192.0.2.1;branch=z9hG4bK2"}, false},
        {{}, {.method = "CANCEL", .via = "SIP/2.0/UDP 192.0.2.2;branch=z9hG4bK1"}, false},
        {{}, {.method = "CANCEL", .via = "SIP/2.0/UDP 192.0.2.1:5061;branch=z9hG4bK1"}, false},
        {{}, {.method = "CANCEL", .via = bare_via}, false},
        {{.method = "BYE"}, {.method = "CANCEL"}, false},
        {{.via = old_via}, {.method = "CANCEL", .via = old_via}, true},
        {{.via = bare_via}, {.method = "CANCEL", .via = bare_via}, true},
        {{.via = old_via}, {.method = "CANCEL", .via = old_via + ";rport"}, false},
        {{.via = old_via}, {.method = "CANCEL", .via = old_via, .call_id = "2@a.example"}, false},
        {{.via = old_via}, {.method = "CANCEL", .via = old_via, .cseq = "8 CANCEL"}, false},
        {{.via = old_via},
         {.method = "CANCEL", .via = old_via, .from = "<sip:alice@a.example>;tag=x"},
         false},
        {{.via = old_via}, {.method = "CANCEL", .via = old_via, .to = "<sip:bob@b.example>;tag=b"}, false},
        {{.via = old_via}, {.method = "CANCEL", .via = old_via, .uri = "sip:carol@b.example"}, false},
    };
    for (const auto& c : cases) {
        osip_transaction_t* tr = receive(c.invite);
        ASSERT_TRUE(tr);
        // The CANCEL is passed as a bare message, so the lookup does not depend on a transaction
        // for the CANCEL itself.
        EXPECT_EQ(osip_find_cancelled(osip, *c.cancel.message()) == tr, c.matches)
            << c.invite.text() << c.cancel.text();
        osip_transaction_free(*tr);
    }
}

TEST_F(TransactionLayer, MatchesResponsesByBranchAndMethod) {
    const sip_text bye{.method = "BYE"}, branchless{.method = "BYE", .via = "SIP/2.0/UDP 192.0.2.1"};
    const osip_transaction_t* tr = &send(bye);
    // A request without a branch can be sent, but its response is not matched below, because
    // responses have no older rules to fall back on.
    send(branchless);
    // The branch is that of the BYE, but the CSeq says INFO, so the method alone prevents the
    // match.
    EXPECT_EQ(receive({.method = "INFO", .status = 200}), nullptr);
    EXPECT_EQ(receive(fresh("BYE").answer(200)), nullptr);
    EXPECT_EQ(receive(branchless.answer(200)), nullptr);
    EXPECT_EQ(receive(bye.answer(200)), tr);
}

TEST_F(TransactionLayer, MatchesAMessageToSendByItsTransactionId) {
    // A second candidate of the same kind, there to show that the id picks the transaction and not
    // its place in the list.
    receive(fresh("BYE"));
    const osip_transaction_t* tr = receive(fresh("BYE"));
    osip_event_t event = fresh("BYE").answer(200).outgoing();
    // This BYE has a branch of its own. Until the id is copied into the event, nothing links it to
    // either transaction.
    EXPECT_EQ(osip_find_transaction(osip, event), nullptr);
    event.transactionid = tr->transactionid;
    EXPECT_EQ(osip_find_transaction(osip, event), tr);
}

// The five messages are an ACK without an INVITE, two names that merely begin with ACK or INVITE,
// a request whose CSeq names another method, and a response that nobody waits for.
TEST_F(TransactionLayer, StartsNoTransactionThatCouldNeverRun) {
    for (const sip_text& msg :
         {sip_text{.method = "ACK"}, sip_text{.method = "ACKX"}, sip_text{.method = "INVITEX"},
          sip_text{.cseq = "7 BYE"}, sip_text{.status = 200}}) {
        EXPECT_EQ(receive(msg), nullptr) << msg.text();
    }
    message_ptr request = sip_text{}.message();
    // The parser refuses a message without Via, so the header has to be taken out after parsing.
    // The refused transaction must not be left behind in the list either.
    list_clear<osip_via_t>(request->vias);
    EXPECT_EQ(osip_transaction_init(osip, ICT, *request), nullptr);
    EXPECT_TRUE(osip.transactions[ICT].empty());
}

TEST_F(TransactionLayer, DropsADatagramThatLacksAMandatoryHeader) {
    for (const std::string name : {"Via", "From", "To", "Call-ID", "CSeq"}) {
        std::string text = sip_text{}.text();
        // The line break in the search ties the name to the start of a line, and the + 1 steps
        // over it. "To: ..." becomes "X-To: ...", so the line stays well formed but no longer
        // counts as the mandatory header.
        text.insert(text.find("\n" + name + ":") + 1, "X-");
        EXPECT_FALSE(osip_parse(text)) << name;
    }
    EXPECT_FALSE(osip_parse("hello"));
    EXPECT_THAT(log, HasSubstr(": could not parse message\n"));
}

TEST_F(TransactionLayer, CallbacksMayStartTransactionsWhileTheirListRuns) {
    handler = [&](int type, osip_transaction_t&) {
        // Reacts to the BYE alone; otherwise each INFO sent would start another 40.
        if (type != OSIP_NICT_BYE_SENT) return;
        for (int i = 0; i < 40; ++i) start(fresh("INFO").outgoing());
    };
    send(fresh("BYE"));
    // The BYE and its 40 INFOs all go out, although the list grew while it was being walked.
    EXPECT_EQ(sent.size(), 41u);
}

TEST_F(TransactionLayer, AQueuedEventOfAnyKindLeavesNoTimeToSleep) {
    for (const char* method : {"INVITE", "BYE"}) {
        for (const bool server : {false, true}) {
            start(server ? fresh(method).received() : fresh(method).outgoing());
            EXPECT_EQ(osip_timers_gettimeout(osip), 0);
            execute();
            // The client INVITE of the first round stays in its list with a repetition due after
            // 500, so the later rounds, those with a server transaction included, expect the same
            // figure.
            EXPECT_EQ(osip_timers_gettimeout(osip), 500);
        }
    }
}

TEST_F(TransactionLayer, MentionsTheInviteServerListOnceAQuery) {
    osip_timers_gettimeout(osip);
    receive(fresh("INVITE"));
    receive(fresh("INVITE"));
    osip_timers_gettimeout(osip);
    // The expression has to match the whole log and cannot skip a line break. It therefore fails
    // if the first query, made with an empty list, logs anything, or if two waiting INVITEs give
    // two lines.
    EXPECT_THAT(log, testing::MatchesRegex("[^\n]*:osip_timers_gettimeout\\(\\):ist list is not empty!\n"));
}

TEST_F(TransactionLayer, AFullQueueDiscardsEventsButStillClaimsItsMessages) {
    const sip_text bye{.method = "BYE"};
    osip_transaction_t& tr = *receive(bye);
    // receive() has already used up the event of the BYE, so the queue takes its full capacity in
    // empty events before the 200 is turned away with -1.
    for (int i = 0; i < FIFO_CAPACITY; ++i) ASSERT_EQ(osip_transaction_add_event(tr, {}), 0);
    EXPECT_EQ(osip_transaction_add_event(tr, bye.answer(200).outgoing()), -1);
    // The repeated BYE finds no room either, yet it still returns its transaction. Treated as
    // unknown, it would start a second one for the same request.
    EXPECT_EQ(receive(bye), &tr);
    EXPECT_EQ(osip.transactions[NIST].count(), 1);
    EXPECT_THAT(sent, IsEmpty());
}

TEST_F(TransactionLayer, RefusesACallbackSlotThatDoesNotExist) {
    // Both ends are tried for message callbacks, -1 and 58, and 4 for the kill callbacks.
    EXPECT_EQ(osip_set_message_callback(osip, 58, on_message), -1);
    EXPECT_EQ(osip_set_message_callback(osip, -1, on_message), -1);
    EXPECT_EQ(osip_set_kill_transaction_callback(osip, 4, on_kill), -1);
}

TEST_F(TransactionLayer, FrameOfA100CarriesEveryVia) {
    // The extra line follows the default Via, so the request has two and index 1 of the response
    // is the one added here.
    const osip_transaction_t& tr = *receive({.more = "Via: SIP/2.0/UDP 192.0.2.2;branch=z9hG4bK0\r\n"});
    const message_ptr response = ist_create_resp_100(tr, *tr.orig_request);
    ASSERT_TRUE(response);
    EXPECT_EQ(to_text(item_at<osip_via_t>(response->vias, 1)), "SIP/2.0/UDP 192.0.2.2;branch=z9hG4bK0");
    EXPECT_EQ(to_text(response->cseq), "7 INVITE");
}

}  // namespace
}  // namespace qnz::test
