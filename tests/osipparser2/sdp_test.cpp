/*
 * Checks that session descriptions are read tolerantly and written in one fixed form, and that an
 * offer is answered with the codecs both sides know. The offer tests go through answer_to(), which
 * sets up a codec list, prepares an answer and adds the matches for one media line after another.
 */
#include "osipparser2/sdp.h"

#include <gtest/gtest.h>

#include "messages.h"
#include "osipparser2/rfc3264.h"

namespace qnz::test {
namespace {

using namespace std::literals;

const std::string SESSION = "v=0\r\no=- 0 0 IN IP4 0.0.0.0\r\ns=-\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n";

TEST(Sdp, TakesWhatPeersSend) {
    // Fields are put in order and gaps filled: an empty s= becomes "-" and a missing t= becomes "0
    // 0". The o= line is read from its end, so a user name with a space still leaves 2 as the
    // version. Text behind the zero byte is ignored.
    const auto sdp = parse_sdp(
        "\r\nv=0\no=My Phone 1 2 IN IP4 h\ns=\na=sendonly\nc=IN IP4 10.0.0.1 \nx=unknown\n\n"
        "m=audio 4000/2  RTP/AVP 0 101 \ra=rtpmap: 101 telephone-event/8000\nk=clear:key\n"
        "m=image 4002 udptl t38\nc=IN IP4 224.0.0.1/127\na=T38FaxVersion:0\0junk"sv);
    EXPECT_EQ(to_text(clone(sdp.get()).get()),
              "v=0\r\no=My Phone 1 2 IN IP4 h\r\ns=-\r\nc=IN IP4 10.0.0.1\r\nt=0 0\r\na=sendonly\r\n"
              "m=audio 4000/2 RTP/AVP 0 101\r\nk=clear:key\r\na=rtpmap:101 telephone-event/8000\r\n"
              "m=image 4002 udptl t38\r\nc=IN IP4 224.0.0.1/127\r\na=T38FaxVersion:0\r\n");
    EXPECT_EQ(session_version(sdp.get()), "2");
    // The audio line has no c= of its own and takes that of the session; the image line uses its
    // own, without the "/127".
    EXPECT_EQ(connection_address(sdp.get(), find_media(sdp.get(), "AUDIO")), "10.0.0.1");
    EXPECT_EQ(connection_address(sdp.get(), find_media(sdp.get(), "image")), "224.0.0.1");
    EXPECT_EQ(key_type(media_at(sdp.get(), 0)), "clear");
    EXPECT_EQ(find_attribute(sdp.get(), "sendonly"), "");
    EXPECT_EQ(find_attribute(find_media(sdp.get(), "video"), "sendonly"), std::nullopt);
}

TEST(Sdp, RefusesWhatCannotBeUsed) {
    for (const std::string& text :
         {""s, "hello"s, "v=0\r\ns=-\r\n"s, "v=0\r\no=1 IN IP4 h\r\n"s, SESSION + "m=audio 4000\r\n",
          SESSION + "c=IN IP4\r\n", SESSION + "m=audio 1 RTP/AVP" + repeated(" 0", 3000)})
        EXPECT_FALSE(parse_sdp(text)) << text;
}

std::string answer_to(const std::string& offered_media) {
    osip_rfc3264 context;
    osip_rfc3264_add_audio_media(context, 0, "PCMU/8000");
    osip_rfc3264_add_audio_media(context, 18, "G729a/8000");
    osip_rfc3264_add_audio_media(context, 4, "G723.1/8000");
    osip_rfc3264_add_audio_media(context, 101, "telephone-event/8000");

    const auto offer = parse_sdp(SESSION + offered_media);
    const auto answer = osip_rfc3264_prepare_answer(*offer);
    // Stops when there is no media line at pos. A line without a common codec, such as video,
    // still counts, so the lines after it are reached.
    for (int pos = 0; const auto matches = osip_rfc3264_match(context, *offer, pos); ++pos)
        for (const codec_entry* codec : *matches)
            EXPECT_EQ(osip_rfc3264_complete_answer(*offer, *answer, *codec, pos), 0);
    return to_text(answer.get());
}

TEST(OfferAnswer, AnswersWithOurCodecsInTheOffersOrder) {
    const std::string pcmu = "m=audio 0 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
    // Codecs are compared by name and rate, not by number, and keep the offer's numbers:
    // telephone-event at 8000 is answered as 96, although our list has 101. Case, a channel count
    // of 1 and the variants G723 and G729 do not matter. A number missing from the m= line is
    // ignored even if it has an rtpmap, and a codec offered several times is answered once. Ports
    // are 0 in the answer.
    const std::pair<std::string, std::string> cases[] = {
        {"m=audio 1 RTP/AVP 8 0\na=rtpmap:8 PCMA/8000\na=rtpmap:0 pcmu/8000/1", pcmu},
        {"m=audio 1 RTP/AVP 4 18\na=rtpmap:4 G723/8000\na=rtpmap:18 G729/8000",
         "m=audio 0 RTP/AVP 4 18\r\na=rtpmap:4 G723.1/8000\r\na=rtpmap:18 G729a/8000\r\n"},
        {"m=audio 1 RTP/AVP 10 0\na=rtpmap:101 telephone-event/8000", pcmu},
        {"m=audio 1 RTP/AVP 18 0\na=rtpmap:18 other/8000", pcmu},
        {"m=audio 1 RTP/AVP 0 0 0 0 0 0 0 0 0 0 0 96\na=rtpmap:96 PCMU/8000", pcmu},
        {"m=audio 1 RTP/AVP 101 96\na=rtpmap:101 telephone-event/48000\na=rtpmap:96 telephone-event/8000",
         "m=audio 0 RTP/AVP 96\r\na=rtpmap:96 telephone-event/8000\r\n"},
        {"m=video 2 RTP/AVP 18\nm=audio 1 RTP/AVP 0", "m=video 0 RTP/AVP 18\r\n" + pcmu},
    };
    for (const auto& [offered, answered] : cases)
        EXPECT_EQ(answer_to(offered), SESSION + answered) << offered;
}

}  // namespace
}  // namespace qnz::test
