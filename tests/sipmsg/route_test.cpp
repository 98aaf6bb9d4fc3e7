#include "sipmsg/route.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "osipparser2/msg_parse.h"
#include "osipparser2/msg_write.h"

namespace qnz::test {
namespace {

message_ptr message(const std::string& start_line, const std::string& routes) {
    message_ptr msg = new_message();
    const std::string text = start_line + "\r\n" + (routes.empty() ? "" : "Route: " + routes + "\r\n") +
                             "From: <sip:100@a.test>;tag=1\r\nTo: <sip:200@b.test>\r\n\r\n";
    EXPECT_EQ(osip_message_parse(*msg, text), 0) << text;
    return msg;
}

std::string next_hop(osip_message_t& msg) {
    host_port hop{"via.test", 1234};
    return sipmsg_get_destination(msg, hop) == 0 ? hop.host + ":" + std::to_string(hop.port) : "none";
}

TEST(NextHop, FollowsTheFirstRouteOrElseTheRequestUri) {
    const struct {
        int p2p;
        const char *start_line, *routes, *hop;
    } cases[] = {
        {0, "BYE sip:200@b.test:5070 SIP/2.0", "", "b.test:5070"},
        {0, "BYE sip:200@b.test:70000 SIP/2.0", "", "b.test:5060"},
        {0, "BYE sip:200@b.test:5070 SIP/2.0", "<sip:p.test;lr>, <sip:q.test>", "p.test:5060"},
        {0, "BYE sip:200@b.test:5070 SIP/2.0", "<sip:p.test:5080>", "p.test:5080"},
        {0, "BYE tel:200 SIP/2.0", "", "none"},
        {0, "INVITE sip:192.0.2.20@b.test SIP/2.0", "", "b.test:5060"},
        {1, "INVITE sip:192.0.2.20@b.test SIP/2.0", "", "192.0.2.20:5060"},
        {1, "INVITE sip:192*0*2*20@b.test:5070 SIP/2.0", "", "192.0.2.20:5070"},
        {1, "INVITE sip:*21*200*@b.test SIP/2.0", "", "b.test:5060"},
        {0, "SIP/2.0 200 OK", "", "via.test:1234"},
        {0, "SIP/2.0 200 OK", "<sip:p.test:5080;lr>", "p.test:5080"},
    };
    for (const auto& [p2p, start_line, routes, hop] : cases) {
        gi_p2p = p2p;
        EXPECT_EQ(next_hop(*message(start_line, routes)), hop) << start_line << ' ' << routes;
    }
    settings_reset();
}

TEST(NextHop, RewritesForAStrictRouteOnlyOnce) {
    const message_ptr bye = message("BYE sip:200@b.test:5070 SIP/2.0", "<sip:p.test>, <sip:q.test;lr>");
    const message_ptr rewritten = message("BYE sip:p.test SIP/2.0", "<sip:q.test;lr>, <sip:200@b.test:5070>");
    for (int transmission = 0; transmission < 3; ++transmission) {
        EXPECT_EQ(next_hop(*bye), "p.test:5070");
        EXPECT_EQ(osip_message_to_str(*bye), to_text(rewritten.get()));
    }
}

}  // namespace
}  // namespace qnz::test
