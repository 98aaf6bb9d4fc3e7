/*
 * Checks the text that messages are written to: the order of headers, the length of bodies, the
 * cached copy and the escaping of values. Messages are parsed or put together by hand, edited
 * through the field helpers and written again. An edit to a field does not by itself renew text
 * that was already written, so the order of writing and editing matters in these tests. The pound
 * setting is global and outlives a test, so the test that turns it on restores it.
 */
#include "messages.h"
#include "osipparser2/uri_escape.h"

namespace qnz::test {
namespace {

using namespace std::literals;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

TEST(MessageWrite, PutsHeadersInOneOrder) {
    // Listed in the order in which they must be written, while the message is parsed from the
    // reverse. The two Vias share one entry because their order among themselves carries meaning
    // and has to survive.
    const std::vector<std::string> headers = {
        "Via: SIP/2.0/UDP a:5060;branch=z9hG4bK1;rport\r\nVia: SIP/2.0/UDP b",
        "Record-Route: <sip:p;lr>",
        "Route: <sip:[::1]:5062;lr>",
        "From: \"Al\" <sip:al:pw@h>;tag=1",
        "To: <tel:+123>",
        "Call-ID: 7@h",
        "CSeq: 2 INVITE",
        "Contact: <sip:al@a?Replaces=1%40h&x=y>",
        "Authorization: Digest username=\"al\", realm=\"a\"",
        "WWW-Authenticate: Digest realm=\"b\"",
        "Proxy-Authenticate: Digest realm=\"c\"",
        "Proxy-Authorization: Digest username=\"al\", realm=\"d\"",
        "x-long: " + std::string(5000, 'x'),
        "Allow: ACK, BYE",
        "Content-Type: text/plain",
        "Content-Encoding: gzip, identity",
        "Mime-Version: 1.0",
        "Call-Info: <http://h/a>;purpose=icon",
        "Alert-Info: <http://h/b>",
        "Error-Info: <http://h/c>",
        "Accept: application/sdp, text/plain",
        "Accept-Encoding: gzip, identity",
        "Accept-Language: da, en",
    };
    std::string in_order, reversed;
    for (const auto& header : headers) {
        in_order += header + "\r\n";
        reversed.insert(0, header + "\r\n");
    }
    const std::string start = "INVITE sip:bob@h SIP/2.0\r\n";
    const auto msg = parsed(start + reversed + "Content-Length: 99\r\n\r\n");
    ASSERT_TRUE(msg);
    // The stated length of 99 is replaced by 0, since there is no body.
    EXPECT_EQ(osip_message_to_str(*msg), start + in_order + "Content-Length: 0\r\n\r\n");
    EXPECT_EQ(to_text(clone(msg.get()).get()), to_text(msg.get()));
    // The line break in the pattern is needed because "Record-Route:" also contains "Route:".
    EXPECT_THAT(*osip_message_to_str_route(*msg, true),
                testing::AllOf(HasSubstr("\nRecord-Route:"), Not(HasSubstr("\nRoute:"))));
}

TEST(MessageWrite, CountsTheBodies) {
    const auto msg = options_with("Subject: s");
    const std::string event = "\0\7\0\xA0"s;
    // This form gives nothing for a message without a body, while osip_message_to_str writes
    // "Content-Length: 0".
    EXPECT_FALSE(osip_message_to_str2(*msg));

    set_body(*msg, "text/plain", "replaced");
    // The second body replaces the first instead of joining it. Its zero bytes have to be counted
    // and written like any others, which gives a length of 4.
    set_body(*msg, "audio/telephone-event", event);
    const std::string tail = "Content-Type: audio/telephone-event\r\nContent-Length:     4\r\n\r\n" + event;
    EXPECT_THAT(*osip_message_to_str2(*msg), EndsWith(tail));
    EXPECT_THAT(*osip_message_to_str(*msg), EndsWith(tail));
    EXPECT_THAT(*osip_message_to_str(*clone(msg.get())), EndsWith(tail));

    add_header(*msg, "MIME-Version", "1.0");
    osip_message_set_body2(*msg, "two");
    // With MIME-Version set, each body gets a boundary line and the length covers them too: 6 + 4
    // for the first, 6 + 3 for "two" and 8 for the closing line make 27. The number is set to the
    // right in five columns.
    EXPECT_THAT(*osip_message_to_str(*msg),
                EndsWith("Content-Length:    27\r\n\r\n--++\r\n" + event + "--++\r\ntwo--++--\r\n"));
}

TEST(MessageWrite, NeedsAStartLineAndBothParties) {
    const auto msg = new_message();
    add_header(*msg, "From", "<sip:al@h>");
    set_field(msg->reason_phrase, "Ringing");
    msg->status_code = 180;
    // Start line and From are there, so the missing To alone prevents the text.
    EXPECT_FALSE(osip_message_to_str(*msg));

    add_header(*msg, "To", "<sip:bob@h>");
    EXPECT_THAT(to_text(msg.get()), testing::StartsWith("SIP/2.0 180 Ringing\r\n"));
    for (const int code : {0, 99, 700}) {
        msg->status_code = code;
        EXPECT_FALSE(osip_message_to_str(*msg)) << code;
    }
    // A method makes this a request, and a request without a URI has no start line either.
    set_field(msg->sip_method, "BYE");
    EXPECT_FALSE(osip_message_to_str(*msg));
}

TEST(MessageWrite, GivesTheCachedTextUntilToldOfAnEdit) {
    const auto msg = options_with("Subject: s");
    const auto first = osip_message_to_str(*msg);
    // The clone is taken after the first writing but does not keep the cached text, so its edit
    // shows at once.
    const auto copy = clone(msg.get());
    set_tag(*msg->from, "new");
    set_tag(*copy->from, "new");
    EXPECT_EQ(osip_message_to_str(*msg), first);
    EXPECT_THAT(*osip_message_to_str(*copy), HasSubstr("<sip:al@h>;tag=new\r\n"));

    osip_message_force_update(*msg);
    EXPECT_EQ(osip_message_to_str(*msg), osip_message_to_str(*copy));
    // Removing a header renews the text without a call to osip_message_force_update, and the name
    // matches in either case.
    remove_header(*msg, "SUBJECT");
    EXPECT_THAT(*osip_message_to_str(*msg), Not(HasSubstr("subject")));
}

TEST(MessageWrite, NoValueCanAddALine) {
    const auto msg = options_with("Contact: <sip:a%0D%0AEvil%3A1@h>");
    // The parser has decoded %0D%0A, so this value holds a real line break and can be planted in
    // the other fields.
    const std::string_view user = uri_user(first_contact(*msg));
    ASSERT_EQ(user, "a\r\nEvil:1");
    set_field(msg->req_uri->host, user);
    set_field(msg->from->displayname, user);
    set_tag(*msg->to, user);
    add_header(*msg, "Refer-To", user);
    // Where a value is written as it is, \r and \n become one space each, hence the two spaces. In
    // the Contact they are escaped again. The colon makes the host look like an IPv6 address, so
    // it is put in brackets.
    EXPECT_EQ(to_text(msg.get()),
              "OPTIONS sip:bob@[a  Evil:1] SIP/2.0\r\n"
              "From: a  Evil:1 <sip:al@h>;tag=1\r\n"
              "To: <sip:bob@h>;tag=a  Evil:1\r\n"
              "Contact: <sip:a%0D%0AEvil%3A1@h>\r\n"
              "Refer-To: a  Evil:1\r\n"
              "Content-Length: 0\r\n\r\n");
}

TEST(UriEscape, PoundFollowsTheSetting) {
    // "#" and "%23" are read as the same character, so both follow the setting when written. %E9
    // is not ASCII and stays escaped either way.
    const auto msg = parsed("INVITE sip:*97#@h;x=# SIP/2.0\r\nf: <sip:%E9@h>\r\nt: <sip:*97%23@h>\r\n\r\n");
    const auto expect_pound_as = [&](const std::string& pound) {
        EXPECT_EQ(to_text(msg->req_uri), "sip:*97" + pound + "@h;x=" + pound);
        EXPECT_THAT(to_text(msg.get()), HasSubstr("From: <sip:%E9@h>\r\nTo: <sip:*97" + pound + "@h>"));
        EXPECT_EQ(osip_uri_escape_nonascii_and_nondef("a-1.;=#", "-."), "a-1.%3B%3D" + pound);
    };
    expect_pound_as("%23");
    set_osip_pound_as_alphanum(1);
    // A later 0 does not turn the setting off again, as the check below expects.
    set_osip_pound_as_alphanum(0);
    expect_pound_as("#");
    // Written directly, because the setter with 0 would leave it on for the tests that follow.
    osip_pound_as_alphanum = 0;
}

// An empty string means present without a value and nullopt means absent, for parameters and
// generic headers. The helpers for host, CSeq method and Call-ID return an empty string in both
// cases, so they cannot tell whether the header is there.
TEST(Fields, TellMissingFromEmpty) {
    const auto msg = options_with("Via: SIP/2.0/UDP h;RPort\r\nContact: *\r\nSupported:");
    EXPECT_EQ(find_param(top_via(*msg)->via_params, "rport"), "");
    EXPECT_EQ(find_param(top_via(*msg)->via_params, "branch"), std::nullopt);
    EXPECT_EQ(header_value(*msg, "supported"), "");
    EXPECT_EQ(header_value(*msg, "require"), std::nullopt);
    EXPECT_EQ(uri_host(first_contact(*msg)), "");
    EXPECT_EQ(cseq_method(*msg), "");
    EXPECT_EQ(call_id_text(*msg), "");
    EXPECT_FALSE(has_mandatory_headers(*msg));
}

}  // namespace
}  // namespace qnz::test
