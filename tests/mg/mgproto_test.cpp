#include "mg/mgproto.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "core/address.h"

namespace qnz::test {
namespace {

using namespace std::string_literals;

std::string padded(std::string text) {
    text.resize(32);
    return text;
}

sockaddr_in endpoint(const char* address, std::uint16_t port) {
    return make_sockaddr_in(inet_addr(address), port);
}

const media_fmt FORMAT{"g729", 18, 0x01020304, 8000, 0x0a0b, 80, 2, 0x0110};
const std::string FORMAT_BYTES = padded("g729") +
                                 "\x12"
                                 "\x04\x03\x02\x01"
                                 "\0"
                                 "\x40\x1f\0\0"
                                 "\x0b\x0a"
                                 "\x50\0"
                                 "\x02\0"
                                 "\x10\x01"
                                 "\0"s;

const std::string CHANNEL_BYTES =
    "\x01\x02\0\0"
    "\xfe\xff\xff\xff"
    "\x03"
    "\xc0\xa8\x01\x02\x0f\xa0"
    "\0\0\0\0\0\0"
    "\0\0\0\0\x13\xc4"
    "\x0a\0\0\x01\0\0"s;

const std::string GATEWAY_BYTES = padded("box") + "\0\x34\x02"s + "\x01" + padded("dsp") + "\x01" +
                                  FORMAT_BYTES + "\x04" + padded("modem") + "\0"s;

std::optional<media_gateway_info> decode_gateway(std::string_view bytes) {
    byte_reader in(bytes);
    return decode_media_gateway_info(in);
}

TEST(GatewayRecords, FormatLayout) {
    EXPECT_EQ(encode_media_fmt(FORMAT), FORMAT_BYTES);
    byte_reader in(FORMAT_BYTES);
    EXPECT_EQ(decode_media_fmt(in), FORMAT);
    EXPECT_EQ(in.rest(), "");
}

TEST(GatewayRecords, ANameMayFillItsFieldAndIsCutThere) {
    const std::string bytes = encode_media_fmt({std::string(40, 'n'), 18}).value();
    EXPECT_EQ(bytes.substr(0, 33), std::string(32, 'n') + "\x12");
    byte_reader in(bytes);
    EXPECT_EQ(decode_media_fmt(in).value().name, std::string(32, 'n'));
}

TEST(GatewayRecords, ChannelLayout) {
    channel_info channel{0x0201, -2, 0x103};
    channel.addr = {endpoint("192.168.1.2", 4000), std::nullopt, endpoint("0.0.0.0", 5060),
                    endpoint("10.0.0.1", 0)};
    EXPECT_EQ(encode_channel_info(channel), CHANNEL_BYTES);
    channel.fmt = FORMAT;
    EXPECT_EQ(encode_channel_info(channel), CHANNEL_BYTES + FORMAT_BYTES);

    const channel_info decoded = decode_channel_info(CHANNEL_BYTES + FORMAT_BYTES).value();
    EXPECT_EQ(decoded.channel_id, 0x0201u);
    EXPECT_EQ(decoded.channel_type, -2);
    EXPECT_EQ(decoded.channel_mode, 3);
    EXPECT_EQ(endpoint_text(decoded.addr[MG_LOCAL_RTP].value()), "192.168.1.2:4000");
    EXPECT_FALSE(decoded.addr[MG_LOCAL_RTCP]);
    EXPECT_EQ(endpoint_text(decoded.addr[MG_REMOTE_RTP].value()), "0.0.0.0:5060");
    EXPECT_EQ(endpoint_text(decoded.addr[MG_REMOTE_RTCP].value()), "10.0.0.1:0");
    EXPECT_EQ(decoded.fmt, FORMAT);
}

TEST(GatewayRecords, GatewayAndDeviceLayout) {
    const media_gateway_info info{
        "box", 0x1234, {{MG_DEVICE_AUDIO, "dsp", {FORMAT}}, {MG_DEVICE_DATA, "modem"}}};
    EXPECT_EQ(encode_media_gateway_info(info), GATEWAY_BYTES);

    const media_gateway_info decoded = decode_gateway(GATEWAY_BYTES).value();
    EXPECT_EQ(decoded.type, "box");
    EXPECT_EQ(decoded.value, 0x0234);
    ASSERT_EQ(decoded.devices.size(), 2u);
    EXPECT_EQ(decoded.devices[0].formats, std::vector{FORMAT});
    EXPECT_EQ(decoded.devices[1].kind, MG_DEVICE_DATA);
    EXPECT_EQ(decoded.devices[1].name, "modem");
}

TEST(GatewayRecords, AShortenedRecordFailsAsAWhole) {
    for (size_t size = 0; size < GATEWAY_BYTES.size(); ++size) {
        EXPECT_FALSE(decode_gateway(GATEWAY_BYTES.substr(0, size))) << size;
    }
    const std::string channel = CHANNEL_BYTES + FORMAT_BYTES;
    for (size_t size = 0; size < channel.size(); ++size) {
        EXPECT_EQ(decode_channel_info(channel.substr(0, size)).has_value(), size == 33) << size;
    }
}

TEST(GatewayRecords, WhatTheWireCannotExpressIsRefused) {
    EXPECT_FALSE(encode_channel_info({.fmt = media_fmt{}}));
    EXPECT_FALSE(encode_channel_info({.addr = {sockaddr_in{.sin_family = AF_INET6}}}));
    EXPECT_FALSE(encode_media_gateway_info({.devices = {{mg_device_kind{5}, "odd"}}}));
    EXPECT_FALSE(decode_gateway(padded("box") + "\0\0\x01\x05"s + padded("odd") + "\0"s));
}

TEST(GatewayRecords, FormatsAreTheSameByPayloadTypeOrName) {
    EXPECT_EQ(media_fmt_compare({"g729", 18}, {"g729a", 18}), 0);
    EXPECT_EQ(media_fmt_compare({"g729", 18}, {"g729", 96}), 0);
    EXPECT_EQ(media_fmt_compare({"ulaw", 0}, {"alaw", 8}), -1);
    EXPECT_EQ(media_fmt_compare({"one", 255}, {"other", 255}), -1);
}

}  // namespace
}  // namespace qnz::test
