// What a call flow does not easily show: hostile texts, odd challenges and strict routers.
#include <gmock/gmock.h>

#include "core/settings.h"
#include "osipparser2/fields.h"
#include "osipparser2/msg_write.h"
#include "phone/app.h"
#include "sipmsg/auth.h"
#include "sipmsg/in_dialog.h"
#include "sipmsg/requests.h"
#include "sipmsg/route.h"
#include "sipmsg/send.h"

namespace qnz::test {
namespace {

using testing::HasSubstr;
using testing::Not;

struct Builders : testing::Test {
    Builders() {
        ap.phone.s_public_addr = "192.0.2.1:5060";
        acc.s_server = acc.s_proxy = "sip.test:5070";
        acc.s_home_domain = "home.test";
        num.s_dial_digits = "100";
        call_use_number(c, num);
    }
    ~Builders() override { settings_reset(); }

    message_ptr invite(std::string_view target) { return build_invite_msg(c, *parse_name_addr(target)); }

    app ap;
    group& grp = klist_push_back(ap.phone.groups, std::make_unique<group>(ap.phone));
    alias& acc = klist_push_back(grp.aliases, std::make_unique<alias>(grp));
    contact& num = klist_push_back(acc.contacts, std::make_unique<contact>(acc));
    line& ln = klist_push_back(grp.lines, std::make_unique<line>(grp));
    call c{ln};
};

TEST_F(Builders, KeepTextsInsideTheirUriAndQuotes) {
    num.s_display_name = R"(A" <sip:x@y> \)";
    const std::string text = to_text(build_message_msg(num, "2@evil.test>\r\nX: 1", "hello").get());
    EXPECT_THAT(text, HasSubstr("MESSAGE sip:2%40evil.test%3E%0D%0AX%3A%201@sip.test:5070 SIP/2.0\r\n"));
    EXPECT_THAT(text, HasSubstr(R"(From: "A\" <sip:x@y> \\" <sip:100@home.test>;tag=)"));
}

TEST_F(Builders, GiveTheCallerNumberToOneCallOnly) {
    gs_dial_digits = "555";
    const message_ptr first = invite("sip:200@b.test");
    EXPECT_EQ(uri_user(first->from), "555");
    EXPECT_EQ(gs_dial_digits, "");

    gs_dial_digits = "666";
    const message_ptr again = build_invite_msg(c, *first->to, first->call_id, first->from);
    EXPECT_EQ(uri_user(first_contact(*again)), "555");
    EXPECT_EQ(gs_dial_digits, "666");
}

TEST_F(Builders, TakeReplacesFromAUriHeaderOrParameter) {
    for (const char* target :
         {"<sip:200@b.test?Replaces=id%40h%3Bto-tag%3D1>", "<sip:200@b.test;replaces=id%40h%3Bto-tag%3D1>"}) {
        const message_ptr msg = invite(target);
        EXPECT_EQ(header_value(*msg, "Replaces"), "id@h;to-tag=1");
        EXPECT_EQ(to_text(msg->req_uri), "sip:200@b.test:5060;transport=udp");
        EXPECT_EQ(to_text(msg->to), "<sip:200@b.test>");
    }
}

TEST_F(Builders, CancelTakesTheWayThatItsInviteTook) {
    message_ptr sent = invite("sip:200@b.test");
    add_header(*sent, "Route", "<sip:strict.test:5080>");
    c.inv_trans = sip_send_request(ap.phone, clone(sent.get()));
    host_port hop;
    ASSERT_EQ(sipmsg_get_destination(*sent, hop), 0);
    const osip_message_t& original = *(c.inv_trans->orig_request = std::move(sent));

    const message_ptr cancel = build_cancel_msg(c);
    ASSERT_EQ(sipmsg_get_destination(*cancel, hop), 0);
    EXPECT_EQ(hop.host, "strict.test");
    EXPECT_EQ(to_text(cancel->req_uri), to_text(original.req_uri));
    EXPECT_EQ(to_text(top_via(*cancel)), to_text(top_via(original)));
    EXPECT_EQ(cseq_number(*cancel), cseq_number(original));
}

TEST_F(Builders, AnswerEachFormOfChallenge) {
    const struct {
        const char *challenge, *expected, *absent;
    } cases[] = {
        {R"(Digest realm="r", nonce="n1")", R"(uri="sip:sip.test:5070")", "cnonce"},
        {R"(Digest nonce="n2", opaque="")", R"(realm="")", "opaque"},
        {R"(Digest realm="r", nonce="n3", qop="auth,auth-int")", "nc=00000001", "auth-int"},
        {R"(Digest realm="r", nonce="n4", qop="AUTH-INT,auth")", "qop=auth-int", "algorithm"},
        {R"(Digest realm="r", nonce="n5", qop="other", algorithm="MD5-sess")", "algorithm=MD5-sess", "qop"},
    };
    for (const auto& [text, expected, absent] : cases) {
        const challenge_ptr challenge = osip_new(osip_www_authenticate_init);
        ASSERT_EQ(osip_www_authenticate_parse(challenge.get(), text), 0) << text;
        const message_ptr request = build_register_msg(num, {}, nullptr);
        ASSERT_EQ(add_www_auth(*request, nullptr, num, challenge.get()), 0);
        EXPECT_THAT(to_text(first_item<osip_authorization_t>(request->authorizations)),
                    testing::AllOf(HasSubstr(expected), Not(HasSubstr(absent))));
    }
}

// A nonce that something still answers keeps its count, and so do the last few that nothing answers; the
// phone does not remember every nonce that it was ever given.
TEST_F(Builders, RememberTheCountsOfTheNoncesStillInUse) {
    const auto challenge = [](const std::string& nonce) {
        challenge_ptr parsed = osip_new(osip_www_authenticate_init);
        osip_www_authenticate_parse(parsed.get(), ("Digest realm=\"r\", nonce=\"" + nonce + '"').c_str());
        return parsed;
    };
    const auto answer = [&](const std::string& nonce) {
        const kept_challenge kept = keep_challenge(ap.phone, challenge(nonce).get());
        create_auth(*kept, *invite("sip:200@b.test"), num);
        return kept->nonce_count;
    };
    const kept_challenge held = keep_challenge(ap.phone, challenge("held").get());
    for (int round = 0; round < 1000; ++round) answer("n" + std::to_string(round));
    EXPECT_EQ(answer("n999"), 2u);
    EXPECT_EQ(keep_challenge(ap.phone, challenge("held").get()), held);
    EXPECT_EQ(answer("n0"), 1u);
    EXPECT_LT(ap.phone.nonces.challenges.size(), 20u);
}

// The uri is what the request carries when it leaves, which a strict router puts there, escaped as it is
// written.
TEST_F(Builders, CredentialsNameTheRequestUriThatLeaves) {
    const challenge_ptr challenge = osip_new(osip_www_authenticate_init);
    ASSERT_EQ(osip_www_authenticate_parse(challenge.get(), R"(Digest realm="r", nonce="n")"), 0);
    for (const char* route : {"", "<sip:loose.test;lr>", "<sip:strict.test:5080>"}) {
        message_ptr request = invite("sip:*97#@b.test");
        if (*route) add_header(*request, "Route", route);
        ASSERT_EQ(add_www_auth(*request, &c, num, challenge.get()), 0);
        const std::string credentials = to_text(first_item<osip_authorization_t>(request->authorizations));
        host_port hop;
        ASSERT_EQ(sipmsg_get_destination(*request, hop), 0);
        const std::string text = osip_message_to_str(*request).value_or("");
        const std::string start_line = text.substr(0, text.find("\r\n"));
        const size_t blank = start_line.find(' ');
        const std::string uri = start_line.substr(blank + 1, start_line.rfind(' ') - blank - 1);
        EXPECT_THAT(credentials, HasSubstr("uri=\"" + uri + '"')) << route;
        if (!*route) {
            EXPECT_THAT(uri, HasSubstr("*97%23@"));
        }
    }
}

}  // namespace
}  // namespace qnz::test
