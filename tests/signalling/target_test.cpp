#include "signalling/target.h"

#include <gtest/gtest.h>

#include "osipparser2/fields.h"

namespace qnz::test {
namespace {

TEST(Target, DialledTextsBecomeAddresses) {
    const struct {
        const char* text;
        const char* server;
        const char* uri;
    } cases[] = {
        {"200", "proxy.example", "sip:200@proxy.example"},
        {"5", "10.0.0.1:5070", "sip:5@10.0.0.1:5070"},
        {"*21*300#", "proxy.example", "sip:*21*300%23@proxy.example"},
        {"+4930123", "proxy.example", "sip:+4930123@proxy.example"},
        {"bob@10.0.0.2:5062", "proxy.example", "sip:bob@10.0.0.2:5062"},
        {"\"Bob\" <sip:bob@far.example>;q=1", "proxy.example", "sip:bob@far.example"},
        {"10.0.0.2", "proxy.example", "sip:10.0.0.2@proxy.example"},
        {"10.0.0.2:5062", "", "sip:10.0.0.2@10.0.0.2:5062"},
        {"", "proxy.example", ""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(to_text(uri_of(parse_dialled_target(row.text, row.server).get())), row.uri) << row.text;
    }
}

TEST(Target, WhatNamesNoHostIsRefused) {
    for (const char* text : {"*", "", "<tel:+4930123>", "<>"}) {
        EXPECT_FALSE(parse_target(text, "proxy.example")) << text;
    }
}

TEST(Target, ReplacesSurvivesTheWireEscapedOnce) {
    const from_ptr sent = parse_dialled_target("300", "proxy.example");
    set_param(sent->url->url_headers, "Replaces", "7@host;to-tag=1;from-tag=2");
    const std::string wire = to_text(sent.get());
    EXPECT_EQ(wire, "<sip:300@proxy.example?Replaces=7%40host%3Bto-tag%3D1%3Bfrom-tag%3D2>");

    const from_ptr received = parse_target(wire, "other.example");
    ASSERT_TRUE(received);
    EXPECT_EQ(find_param(received->url->url_headers, "Replaces"), "7@host;to-tag=1;from-tag=2");
}

}  // namespace
}  // namespace qnz::test
