/*
 * Checks how the parser turns message text into fields and bodies, and which texts it refuses.
 * Most tests feed a table of inputs through parsed() or options_with() and compare the message
 * written back, so they pin down parser and writer together. The body tests tell apart a lenient
 * parse, a strict one and a separate check of the stated length, which can disagree about the same
 * text. The last test covers the line end search on its own.
 */
#include "messages.h"
#include "osipparser2/lines.h"

namespace qnz::test {
namespace {

using namespace std::literals;

TEST(MessageParse, StartLines) {
    const std::pair<std::string, std::string> cases[] = {
        {"INVITE  sip:a@h SIP/2.0", "INVITE sip:a@h SIP/2.0"},
        {"INVITE tel:+123 SIP/7.0", "INVITE tel:+123 SIP/7.0"},
        {"SIP/2.0 486 Busy Here", "SIP/2.0 486 Busy Here"},
        {"SIP/2.0 100 ", "SIP/2.0 100 "},
    };
    for (const auto& [line, written] : cases) {
        // Mixes the three line ends and uses the short names f and t. Each line end must count,
        // and the lone \n after \r\n is the empty line that closes the headers.
        const auto msg = parsed(line + "\nf: <sip:a@h>\rt: <sip:b@h>\r\n\n");
        EXPECT_THAT(to_text(msg.get()),
                    testing::StartsWith(written + "\r\nFrom: <sip:a@h>\r\nTo: <sip:b@h>"));
    }
}

TEST(MessageParse, RefusesMalformedMessages) {
    for (const char* line : {"", " INVITE sip:a@h SIP/2.0", "INVITE", "INVITE ", "INVITE sip:a@h",
                             "INVITE sip:a@h ", "INVITE bob SIP/2.0", "SIP/2.0", "SIP/2.0 OK 200"})
        EXPECT_FALSE(parsed(line + "\r\nSubject: a b\r\n\r\n"s)) << line;
    // OPTIONS_HEAD already has a To, so the case with a second one is refused as a duplicate. The
    // s suffix matters for the last case: without it the string would end at the zero byte and be
    // a valid header.
    for (const std::string& header : {"no colon"s, ": no name"s, "Contact: \"Doe, J <sip:a@h>"s,
                                      "Via: nonsense"s, "To: <sip:again@h>"s, "Subject: a\0b"s})
        EXPECT_FALSE(options_with(header)) << header;
    EXPECT_FALSE(parsed("OPTIONS sip:bob@h SIP/2.0\r\n\r\n"));
    // Both parties are present here, but the empty line after the headers is not.
    EXPECT_FALSE(parsed(OPTIONS_HEAD));
}

// Length can build up in three ways: parameters of one value, values in one line, and header
// lines. In each, 200 items pass and 3000 are refused.
TEST(MessageParse, RefusesListsLongEnoughToStallTheDaemon) {
    for (const char* item : {";a", ", SIP/2.0/UDP h", "\r\nX: a"}) {
        EXPECT_TRUE(options_with("Via: SIP/2.0/UDP h" + repeated(item, 200))) << item;
        EXPECT_FALSE(options_with("Via: SIP/2.0/UDP h" + repeated(item, 3000))) << item;
    }
}

// The parse fails, yet the code read before the failure stays in the message. parsed() would throw
// that message away, so the test calls the parser itself.
TEST(MessageParse, BareStatusLineLeavesItsCode) {
    for (const char* fragment : {"SIP/2.0 180 Ringing\r\n", "SIP/2.0 180 Ringing", "SIP/2.0 180\r\n\r\n"}) {
        const auto msg = new_message();
        EXPECT_EQ(osip_message_parse(*msg, fragment), -1);
        EXPECT_EQ(msg->status_code, 180) << fragment;
    }
}

// A comma splits the value of an unknown header, but not a Subject or Date, nor a value inside
// quotes or angle brackets; an escaped quote does not close the quotes. A folded line is joined by
// turning \r, \n and the tab into one space each, which with the space already there makes the
// four in the first case. The three Info headers without angle brackets vanish while the message
// is still accepted.
TEST(MessageParse, CutsHeadersIntoValues) {
    const std::pair<std::string, std::string> cases[] = {
        {"Subject: one,\r\n\t two", "subject: one,    two\r\n"},
        {"X-Custom : a, bc", "x-custom: a\r\nx-custom: bc\r\n"},
        {"X-Custom: ab,c", "x-custom: ab\r\nx-custom: c\r\n"},
        {"X-Empty:", "X-Empty: \r\n"},
        {"Date: Sat, 13 Nov 2010 23:29:00 GMT", "date: Sat, 13 Nov 2010 23:29:00 GMT\r\n"},
        {"m: <sip:a@h>, \"Doe, J\" <sip:b@h>", "Contact: <sip:a@h>\r\nContact: \"Doe, J\" <sip:b@h>\r\n"},
        {R"(m: "a\",b" <sip:a@h>,sip:b@h)", "Contact: \"a\\\",b\" <sip:a@h>\r\nContact: <sip:b@h>\r\n"},
        {"Contact: <sip:1,2@h>;q=1", "Contact: <sip:1,2@h>;q=1\r\n"},
        {"Contact: *", "Contact: *\r\n"},
        // Empty items are skipped, in known headers and others.
        {"Allow: ACK,,BYE", "Allow: ACK, BYE\r\n"},
        {"Allow: ,ACK", "Allow: ACK\r\n"},
        {"Supported: , timer", "supported: timer\r\n"},
        {"X-A: a, ,bc,", "x-a: a\r\nx-a: bc\r\n"},
        {"X-A: a,,b", "x-a: a\r\nx-a: b\r\n"},
        {"X-A: ,,,", ""},
        {"m: ,<sip:a@h>,", "Contact: <sip:a@h>\r\n"},
        {"Alert-Info: ring2\r\nCall-Info: x\r\nError-Info: y", ""},
    };
    for (const auto& [header, written] : cases)
        EXPECT_EQ(to_text(options_with(header).get()), OPTIONS_HEAD + written + "Content-Length: 0\r\n\r\n");
}

TEST(MessageParse, SingleBodies) {
    // The column strict_result is the return value of osip_message_parse2, length_fits that of
    // osip_message_length_fits. parsed() accepts every row. A stated length beyond the text gives
    // no body: 4294967298 is 2^32 + 2 and must not wrap round to 2. Without a length the whole
    // rest is the body, which the strict parse allows for the SDP row but not for a/b. Without a
    // type there is no body at all, yet the stated length is still compared with the text.
    const struct {
        std::string headers, text;
        std::optional<std::string> body;
        std::string content_length;
        int strict_result;
        bool length_fits;
    } cases[] = {
        {"c: a/b\r\nl: 4", "\0\7\0\xA0"s, "\0\7\0\xA0"s, "4", 0, true},
        {"c: a/b\r\nl: 3", " x\r\n y", " x\r", "3", 0, true},
        {"c: a/b\r\nl: 0", "\r\n", std::nullopt, "0", 0, true},
        {"c: a/b\r\nl: 5", "abcd", std::nullopt, "5", -1, false},
        {"c: a/b\r\nl: -1", "abcd", std::nullopt, "-1", -1, false},
        {"c: a/b\r\nl: 4294967298", "abcd", std::nullopt, "4294967298", -1, false},
        {"c: a/b", "abcd", "abcd", "4", -1, true},
        {"c: Application/SDP", "v=0\r\n", "v=0\r\n", "5", 0, true},
        {"Subject: no type", "abcd", std::nullopt, "0", 0, true},
        {"Subject: no type\r\nl: 5", "abcd", std::nullopt, "5", 0, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.headers);
        const std::string text = OPTIONS_HEAD + row.headers + "\r\n\r\n" + row.text;
        const auto msg = parsed(text);
        ASSERT_TRUE(msg);
        EXPECT_EQ(body_of(*msg), row.body);
        EXPECT_EQ(msg->content_length->value, row.content_length);
        EXPECT_EQ(osip_message_parse2(*new_message(), text), row.strict_result);
        EXPECT_EQ(osip_message_length_fits(*msg, text), row.length_fits);
    }
}

// The stated length is 4, so "abcd" fits and "abc" falls one short. The folded Subject puts a line
// end inside a header, which must not be taken for the end of the headers.
TEST(MessageParse, LengthIsCountedBehindTheEmptyLineWhateverTheLineEnds) {
    for (const char* end : {"\r\n", "\n", "\r"}) {
        const std::string head = "OPTIONS sip:b@h SIP/2.0" + std::string(end) + "Subject: a," + end + " b" +
                                 end + "f: <sip:a@h>;tag=1" + end + "t: <sip:b@h>" + end + "i: 1" + end +
                                 "CSeq: 1 OPTIONS" + end + "v: SIP/2.0/UDP h" + end + "l: 4" + end + end;
        for (const auto& [body, fits] : {std::pair{"abcd", true}, {"abc", false}}) {
            const auto msg = parsed(head + body);
            ASSERT_TRUE(msg) << body;
            EXPECT_EQ(osip_message_length_fits(*msg, head + body), fits) << body;
        }
    }
}

TEST(MessageParse, MultipartBodies) {
    const std::string first = "--b\r\nContent-Type: application/sdp\r\n\r\nv=0\r\n";
    // The s suffix keeps the zero byte of the second part; as a plain literal the text would stop
    // there and lose its closing boundary.
    const std::string both = first + "--b\r\nContent-ID: 2\r\n\r\n\0\1\r\n--b--\r\n"s;
    // The line end before a boundary belongs to the part, hence "v=0\r\n". A part that is never
    // closed, or that has 500 header lines, is dropped while the parts before it are kept. Without
    // a boundary parameter there are no parts, but the message still parses.
    const std::tuple<std::string, std::string, std::vector<std::string>> cases[] = {
        {";boundary=b", both, {"v=0\r\n", "\0\1\r\n"s}},
        {";boundary=\"b\"", both, {"v=0\r\n", "\0\1\r\n"s}},
        {";boundary=b", first + "--b\r\n\r\nunfinished", {"v=0\r\n"}},
        {";boundary=b", first + "--b\r\n" + repeated("a:\r\n", 500) + "\r\nstalls--b--", {"v=0\r\n"}},
        {";boundary=b", "--b--b--", {}},
        {";boundary=b", "--b\r\n--b--", {}},
        {"", both, {}},
    };
    for (const auto& [params, text, expected] : cases) {
        const auto msg = options_with("Content-Type: multipart/mixed" + params, text);
        ASSERT_TRUE(msg);
        std::vector<std::string> parts;
        // Built from pointer and length, because a part may contain zero bytes.
        for (const auto& part : items<osip_body_t>(msg->bodies)) parts.emplace_back(part.body, part.length);
        EXPECT_EQ(parts, expected) << params << text;
    }

    // The parts are found by their boundaries, so the length is checked on its own.
    for (const auto& [length, fits] : {std::pair{both.size(), true}, {both.size() + 1, false}}) {
        const std::string text = OPTIONS_HEAD +
                                 "c: multipart/mixed;boundary=b\r\nl: " + std::to_string(length) +
                                 "\r\n\r\n" + both;
        EXPECT_EQ(osip_message_length_fits(*parsed(text), text), fits) << length;
    }
}

TEST(MessageParse, TopViaLearnsTheSource) {
    // An rport without a value is filled in and received is added, even if the host is already the
    // source address. An rport that has a value stays as it is.
    const std::pair<std::string, std::string> cases[] = {
        {"10.0.0.1;rport", "10.0.0.1;rport=5070;received=192.0.2.1"},
        {"192.0.2.1;rport=1", "192.0.2.1;rport=1"},
        {"192.0.2.1:5060;rport", "192.0.2.1:5060;rport=5070;received=192.0.2.1"},
        {"192.0.2.1", "192.0.2.1"},
    };
    for (const auto& [before, after] : cases) {
        const auto msg = options_with("Via: SIP/2.0/UDP " + before + ", SIP/2.0/UDP second");
        EXPECT_EQ(osip_message_fix_last_via_header(*msg, "192.0.2.1", 5070), 0);
        EXPECT_EQ(to_text(top_via(*msg)), "SIP/2.0/UDP " + after);
    }
    EXPECT_EQ(osip_message_fix_last_via_header(*options_with("Subject: no Via"), "192.0.2.1", 5070), -1);
}

TEST(MessageParse, Reasons) {
    EXPECT_STREQ(osip_message_get_reason(487), "Request Cancelled");
    EXPECT_EQ(osip_message_get_reason(199), nullptr);
}

TEST(Lines, FindsLineEnds) {
    // The result is the offset of the next line: \r\n ends at 4 in "ab\r\nc". A line that goes on
    // after the break, or has no break, gives none.
    EXPECT_EQ(osip_find_next_crlf("ab\r\nc"), 4u);
    EXPECT_EQ(osip_find_next_crlf("ab\r\n folded"), std::nullopt);
    EXPECT_EQ(osip_find_next_crlf("ab"), std::nullopt);
    // The mixed line ends take up offsets 1 and 3 to 6, so the body starts at 7.
    EXPECT_EQ(osip_find_next_crlfcrlf("a\nb\r\n\r\nbody"), 7u);
    EXPECT_EQ(osip_find_next_crlfcrlf("a\r\nb\r\n"), std::nullopt);
}

}  // namespace
}  // namespace qnz::test
