/*
 * Checks the session descriptions that a line or a call writes: offers, answers to a peer's offer,
 * hold and retrieve, fax, and the origin line. Tests set fields of the fixture or global settings,
 * open a call, often pass in a parsed peer description, and compare the resulting text, either
 * whole or from the media lines on. Origin numbers start from the fixture's clock and then count
 * changes, so the order of steps within a test decides the numbers expected.
 */
#include "core/syscfg.h"
#include "media/media_fixture.h"
#include "phone/codecs.h"

namespace qnz::test {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

using SessionDescription = media_fixture;

const std::string EVENTS_101 = "a=rtpmap:101 telephone-event/8000\na=fmtp:101 0-15\n";

TEST_F(SessionDescription, AnOfferListsEachOfTheGatewaysAudioCodecsOnce) {
    // The camera's gsm must not get into the audio line, and ilbc is left out as well. Both g729a
    // and g729 stand for payload type 18, which is listed once, at the place of the first. That
    // leaves 18 and 0, with 101 for telephone events.
    gateway.info.devices = {{MG_DEVICE_VIDEO, "camera", {{"gsm"}}},
                            {MG_DEVICE_AUDIO, "dsp", {{"g729a"}, {"ilbc"}, {"ulaw"}, {"g729"}}}};
    gi_set_ptime = 30;
    open_call();
    EXPECT_EQ(text_of(line_create_sdp(ln)),
              "v=0\no=QNZ 1700001001 1700001001 IN IP4 127.0.0.1\ns=QNZ Session\nc=IN IP4 127.0.0.1\nt=0 0\n"
              "m=audio 20000 RTP/AVP 18 0 101\na=rtpmap:18 G729/8000\na=rtpmap:0 PCMU/8000\n" +
                  EVENTS_101 + "a=ptime:30\n");
}

TEST_F(SessionDescription, BlanksInTheUserAgentDoNotBreakTheOrigin) {
    // Blanks separate the fields of an origin line, so one inside the name would shift all that
    // follow. They become underscores there, while the session name keeps them.
    ph.s_user_agent = "Desk Phone 2";
    open_call();
    EXPECT_THAT(text_of(line_create_sdp(ln)),
                StartsWith("v=0\no=Desk_Phone_2 1700001001 1700001001 IN IP4 127.0.0.1\ns=Desk Phone 2\n"));
}

TEST_F(SessionDescription, UsesTheCodecsOfTheCallsOwnAccount) {
    gi_alias_codec = 1;
    gi_syscfg_type = SYSCFG_TYPE_SYSCFG;
    syscfg_parse("P0_AUDIO_CODEC_PREFERENCE=gsm,alaw\n", "test");
    alias_media_init(acc);
    ln.alias = &klist_push_back(grp.aliases, std::make_unique<alias>(grp));
    call& c = open_call();
    c.alias = &acc;
    // The account's preference of gsm and alaw gives 3 and 8, in that order. The answer below
    // keeps only what both sides have: of the offered 0 and 8, that is 8.
    EXPECT_THAT(media_text_of(line_create_sdp(ln)), StartsWith("m=audio 20000 RTP/AVP 3 8 101\n"));
    EXPECT_THAT(media_text_of(call_create_local_sdp(c, *peer_sdp("m=audio 4000 RTP/AVP 0 8\n"))),
                StartsWith("m=audio 20000 RTP/AVP 8 101\n"));
}

TEST_F(SessionDescription, Answers) {
    const std::string pcma = "m=audio 20000 RTP/AVP 8 101\na=rtpmap:8 PCMA/8000\n" + EVENTS_101;
    // Each pair is an offer and the media text of its answer. An offer that names no telephone
    // events is answered with 101; one that does gets its own number back, here 98, as 97 runs at
    // 48000 and not at 8000. Payload types 18 and 96 are the same codec, so only 18 returns. A
    // port of 0 refuses a line but keeps its place before the accepted one. Telephone events alone
    // are no audio, so that offer is refused.
    const std::pair<std::string, std::string> cases[] = {
        {"m=audio 4000 RTP/AVP 9 8\n", pcma},
        {"m=audio 4000 RTP/AVP 18 96 0 97 98\na=rtpmap:96 G729a/8000\n"
         "a=rtpmap:97 telephone-event/48000\na=rtpmap:98 telephone-event/8000\n",
         "m=audio 20000 RTP/AVP 18 0 98\na=rtpmap:18 G729/8000\na=rtpmap:0 PCMU/8000\n"
         "a=rtpmap:98 telephone-event/8000\na=fmtp:98 0-15\n"},
        {"m=video 1 RTP/AVP 31\nm=video 2 RTP/AVP 31\nm=audio 4000 RTP/AVP 8\n", pcma},
        {"m=audio 3000 RTP/SAVP 0\nm=audio 3002 UDP/TLS/RTP/SAVPF 0\nm=audio 4000 RTP/AVP 8\n", pcma},
        {"m=image 3000 udptl t38\nm=audio 4000 RTP/AVP 8\n", "m=image 0 udptl t38\n" + pcma},
        {"m=audio 3000 RTP/AVP 9\nm=audio 4000 RTP/AVP 8\n", "m=audio 0 RTP/AVP 9\n" + pcma},
        {"m=audio 0 RTP/AVP 0\nm=audio 4000 RTP/AVP 8\n", "m=audio 0 RTP/AVP 0\n" + pcma},
        {"m=audio 4000 RTP/SAVP 0\n", "refused"},
        {"m=audio 4000 RTP/AVP 9\n", "refused"},
        {"m=audio 4000 RTP/AVP 101\na=rtpmap:101 telephone-event/8000\nm=video 1 RTP/AVP 31\n", "refused"},
        {"", "refused"},
    };
    call& c = open_call();
    for (const auto& [offer, answer] : cases) {
        EXPECT_EQ(media_text_of(call_create_local_sdp(c, *peer_sdp(offer))), answer) << offer;
    }
}

// This goes through the line's function and not the call's. The offer's only payload type must
// come back as the codec, with the events added beside it.
TEST_F(SessionDescription, ALateOfferOfOneCodecIsNotTakenForTelephoneEventsAlone) {
    open_call();
    EXPECT_EQ(media_text_of(line_create_local_sdp(ln, *peer_sdp("m=audio 4000 RTP/AVP 0\n"))),
              "m=audio 20000 RTP/AVP 0\na=rtpmap:0 PCMU/8000\n" + EVENTS_101);
}

TEST_F(SessionDescription, TheOfferedPacketTimeStaysInForce) {
    call& c = open_call();
    const auto offer = peer_sdp("m=audio 4000 RTP/AVP 0\na=minptime:10\na=ptime:40\n");
    // Of the two times offered, ptime counts and minptime does not. Answering also stores the
    // value, so the line's next description, made without the offer, repeats 40.
    EXPECT_THAT(text_of(call_create_local_sdp(c, *offer)), EndsWith("a=ptime:40\n"));
    EXPECT_THAT(text_of(line_create_sdp(ln)), EndsWith("a=ptime:40\n"));
}

TEST_F(SessionDescription, AFaxOfferIsTakenOnlyWhereFaxIsAllowed) {
    call& c = open_call();
    const auto offer = peer_sdp("m=image 4000 udptl t38\n");
    // A refused offer must leave the call's fax flag unset. The same offer succeeds once the line
    // allows fax, and only then is the flag set.
    EXPECT_FALSE(call_create_local_sdp(c, *offer));
    EXPECT_FALSE(c.i_t38);
    ln.t38 = true;
    EXPECT_EQ(media_text_of(call_create_local_sdp(c, *offer)), "m=image 20000 udptl t38\n");
    EXPECT_TRUE(c.i_t38);
}

TEST_F(SessionDescription, HoldAndRetrieveCountTheVersionUpAndMarkTheLiveLine) {
    const auto local =
        call_create_local_sdp(open_call(), *peer_sdp("m=image 1 udptl t38\nm=audio 4000 RTP/AVP 0\n"));
    // Both are made from the same local description, which has version 1700001001, yet the second
    // counts on from the first: 1002, then 1003.
    const auto hold = line_create_hold_sdp(*local);
    const auto retrieve = line_create_retrieve_sdp(*local);
    EXPECT_EQ(session_version(hold.get()), "1700001002");
    EXPECT_EQ(session_version(retrieve.get()), "1700001003");
    // The local description begins with the refused fax line. Having the direction at the very end
    // shows that it was put on the audio line and not on the one with port 0.
    EXPECT_EQ(media_text_of(hold), media_text_of(local) + "a=sendonly\n");
    EXPECT_EQ(media_text_of(retrieve), media_text_of(local) + "a=sendrecv\n");
    EXPECT_TRUE(sdp_is_hold(hold.get()));
    EXPECT_FALSE(sdp_is_hold(retrieve.get()));
    // A peer's zero address counts as hold, but its sendonly at a real address does not.
    EXPECT_TRUE(sdp_is_hold(peer_sdp("m=audio 4000 RTP/AVP 0\nc=IN IP4 0.0.0.0\n", "").get()));
    EXPECT_FALSE(sdp_is_hold(peer_sdp("m=audio 4000 RTP/AVP 0\na=sendonly\n").get()));
}

// Each direction is answered by its counterpart: sendonly by recvonly, and the reverse. With our
// own hold in force we may only send, so an offered sendonly leaves nothing in either direction
// and becomes inactive.
TEST_F(SessionDescription, AnAnswerMirrorsTheOfferedDirectionAndKeepsOurHold) {
    struct direction_case {
        const char* offered;
        const char* answered;
        const char* answered_while_we_hold;
    };
    // While we hold, an offer at a real address takes the call back and is answered as ever; one at the hold
    // address leaves our hold standing.
    constexpr direction_case cases[] = {
        {"", "", "a=sendonly\n"},
        {"a=sendrecv\n", "", "a=sendonly\n"},
        {"a=sendonly\n", "a=recvonly\n", "a=inactive\n"},
        {"a=recvonly\n", "a=sendonly\n", "a=sendonly\n"},
        {"a=inactive\n", "a=inactive\n", "a=inactive\n"},
    };
    call& c = open_call();
    const std::string pcmu = "m=audio 20000 RTP/AVP 0 101\na=rtpmap:0 PCMU/8000\n" + EVENTS_101;
    for (const auto& [offered, answered, answered_while_we_hold] : cases) {
        const std::string media = std::string("m=audio 4000 RTP/AVP 0\n") + offered;
        const auto offer = peer_sdp(media);
        const auto held_offer = peer_sdp(media, "c=IN IP4 0.0.0.0\n");
        // At a real address the answer must be the same whether or not we hold.
        for (const call_pending pending : {PENDING_NONE, PENDING_HELD}) {
            c.i_pending = pending;
            EXPECT_EQ(media_text_of(call_create_local_sdp(c, *offer)), pcmu + answered) << offered;
        }
        c.i_pending = PENDING_NONE;
        // The zero address alone changes nothing; it takes our pending hold as well to give the
        // third column.
        EXPECT_EQ(media_text_of(call_create_local_sdp(c, *held_offer)), pcmu + answered) << offered;
        c.i_pending = PENDING_HELD;
        EXPECT_EQ(media_text_of(call_create_local_sdp(c, *held_offer)), pcmu + answered_while_we_hold)
            << offered;
    }
}

TEST_F(SessionDescription, ACallKeepsItsOriginAndCountsOnlyChanges) {
    call& c = open_call();
    const auto offer = peer_sdp("m=audio 4000 RTP/AVP 0\n");
    const auto first = call_create_local_sdp(c, *offer);
    clock.advance(2500);
    // Time has passed but the content is the same, so the text must match to the letter, version
    // included. The changed direction in the next answer raises it to 1002.
    const auto same = call_create_local_sdp(c, *offer);
    const auto other = call_create_local_sdp(c, *peer_sdp("m=audio 4000 RTP/AVP 0\na=sendonly\n"));
    c.local_sdp = clone(other.get());
    const auto hold = line_create_hold_sdp(*c.local_sdp);
    // The hold differs from the description just stored in the call, so the first stamp raises the
    // version to 1003. The second finds no change and must leave it there.
    call_stamp_sdp(c, *hold);
    call_stamp_sdp(c, *hold);
    EXPECT_THAT(text_of(first), HasSubstr("\no=QNZ 1700001001 1700001001 IN IP4 127.0.0.1\n"));
    EXPECT_EQ(text_of(same), text_of(first));
    EXPECT_THAT(text_of(other), HasSubstr("\no=QNZ 1700001001 1700001002 IN IP4 127.0.0.1\n"));
    EXPECT_THAT(text_of(hold), HasSubstr("\no=QNZ 1700001001 1700001003 IN IP4 127.0.0.1\n"));
    // A new call begins a session of its own.
    ln.call.reset();
    // The clock is now 3.5 seconds past the start, so the new session begins at 1700001001 plus
    // three whole seconds, with both numbers equal again.
    clock.advance(1000);
    EXPECT_THAT(text_of(call_create_local_sdp(open_call(), *offer)),
                HasSubstr("\no=QNZ 1700001004 1700001004 "));
}

TEST_F(SessionDescription, TheFastCipherIsOfferedAndAnsweredOnlyWhenOffered) {
    const auto has_key = HasSubstr("\nk=W-KJmhdp\n");
    gi_fast_crypt = 1;
    call& c = open_call();
    EXPECT_THAT(text_of(line_create_sdp(ln)), has_key);
    EXPECT_THAT(text_of(line_create_t38_sdp(ln)), has_key);
    // The variant that takes a call leaves the key out, although the setting is on.
    EXPECT_THAT(text_of(line_create_sdp_with_call(ln, c)), Not(has_key));
    EXPECT_THAT(text_of(call_create_local_sdp(c, *peer_sdp("m=audio 4000 RTP/AVP 0\nk=W-KJmhdp\n"))),
                has_key);
    // The key is compared with regard to case, so the same letters in lower case do not count as
    // an offer of the cipher.
    EXPECT_THAT(text_of(call_create_local_sdp(c, *peer_sdp("m=audio 4000 RTP/AVP 0\nk=w-kjmhdp\n"))),
                Not(has_key));
}

TEST_F(SessionDescription, NeedsACallWithAChannel) {
    const auto offer = peer_sdp("m=audio 4000 RTP/AVP 0\n");
    // Null from all three is needed, as one description among them makes the condition true. This
    // first check has to run before a call is opened; the second repeats it with a call whose
    // media are closed.
    EXPECT_FALSE(line_create_sdp(ln) || line_create_t38_sdp(ln) || line_create_local_sdp(ln, *offer));
    call_close_media(open_call());
    EXPECT_FALSE(line_create_sdp(ln) || line_create_t38_sdp(ln) || line_create_local_sdp(ln, *offer));
}

}  // namespace
}  // namespace qnz::test
