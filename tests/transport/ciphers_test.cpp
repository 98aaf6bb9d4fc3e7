#include "transport/ciphers.h"

#include <gmock/gmock.h>

#include "core/random.h"
#include "core/socket_io.h"
#include "core/syscfg.h"
#include "crypt/keys.h"
#include "crypt/ox518.h"
#include "crypt/rc4.h"
#include "crypt/vos.h"
#include "support/cipher_material.h"
#include "support/scripted_relay.h"
#include "transport/transport_rig.h"

namespace qnz::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const sip_text REQUEST{.method = "INFO", .from = "<sip:100@a.example>;tag=a"};

struct cipher {
    int& enabled;
    void (*wrap)(std::string&);

    std::string wrapped(std::string text) const {
        wrap(text);
        return text;
    }
};

const cipher_keys& keys = cipher_keys_get();
const cipher FAST{gi_fast_crypt, [](std::string& data) { fast_wrap(data, keys.fast_crypt_key); }};
const cipher RC4{gi_rc4_crypt, [](std::string& data) { rc4_apply(data, "rc4 key"); }};
const cipher OX518{gi_ox518_crypt, [](std::string& data) { ox518_crypt(data, OX518_CONVERT_8, 12); }};
const cipher VOS{gi_vos_crypt,
                 [](std::string& data) { vos_encrypt(data, "100", [](auto) { return "Key"; }); }};
const cipher QEB{gi_qeb_crypt, [](std::string& data) { qeb_encrypt(data, keys.Secret_Data); }};
const cipher R4X{gi_r4x_crypt, [](std::string& data) { r4x_encrypt(data, keys.r4x_crypt); }};
const cipher YIQ{gi_yiq_crypt, [](std::string& data) { yiq_encrypt(data, keys.yiq); }};

// Starts with every cipher switched on.
class CipherChoice : public transport_rig {
protected:
    CipherChoice() {
        for (const cipher& each : {FAST, RC4, OX518, VOS, QEB, R4X, YIQ}) each.enabled = 1;
        gs_rc4_key = "rc4 key";
        gi_ox518_crypt_t = OX518_CONVERT_8;
        gi_ox518_crypt_l = 12;
        syscfg_parse(sample_cipher_store(dir), "test");
        EXPECT_EQ(transport_init(ph), 0);
        random_use([]() -> std::uint32_t { return 77; });
    }
    ~CipherChoice() override { random_use(nullptr); }

    void use_only(const cipher& chosen) {
        settings_reset();
        chosen.enabled = 1;
    }

    temp_dir dir;
};

TEST_F(CipherChoice, OrderOnSending) {
    EXPECT_THAT(send("\r\n"), ElementsAre(RC4.wrapped("\r\n"))) << "too short for the fast cipher";
    for (const cipher& first : {FAST, RC4, OX518, VOS, QEB, R4X, YIQ}) {
        EXPECT_THAT(send(REQUEST.text()), ElementsAre(first.wrapped(REQUEST.text())));
        first.enabled = 0;
    }
    EXPECT_THAT(send(REQUEST.text()), ElementsAre(REQUEST.text()));
    EXPECT_FALSE(log.contains("rc4 key"));
}

TEST_F(CipherChoice, OrderOnReceiving) {
    const std::string text = REQUEST.text() + std::string("\0\7\0\0", 4);
    for (const cipher& first : {OX518, VOS, QEB, R4X, YIQ, RC4, FAST}) {
        std::string data = first.wrapped(text);
        EXPECT_EQ(transport_decipher(ph, data), 0);
        EXPECT_EQ(data, text);
        first.enabled = 0;
    }
}

TEST_F(CipherChoice, VosWrapsOnlyWhatOurOwnNumberSends) {
    use_only(VOS);
    const sip_text incoming{.to = "<sip:100@b.example>"};
    const std::string ours = incoming.answer(180).text();
    EXPECT_THAT(send(ours), ElementsAre(VOS.wrapped(ours)));
    for (const std::string& other : {incoming.text(), REQUEST.answer(200).text(), std::string("\r\n")}) {
        EXPECT_THAT(send(other), ElementsAre(other));
    }
}

TEST_F(CipherChoice, WhatDoesNotUnwrapIsPlainTextExceptUnderTheFastCipher) {
    sip_text request = REQUEST;
    for (const cipher& lenient : {VOS, QEB, R4X}) {
        use_only(lenient);
        request.via += "x";
        receive(request.text());
    }
    EXPECT_EQ(transactions(), 3);

    use_only(FAST);
    receive("7 bytes");
    EXPECT_FALSE(log.contains("fast_decrypt() error"));
    receive("twelve bytes");
    EXPECT_TRUE(log.contains("fast_decrypt() error: len=12"));
    receive(FAST.wrapped(REQUEST.text()));
    EXPECT_EQ(transactions(), 4);
}

TEST_F(CipherChoice, ADatagramTooLongForTheFrameIsDropped) {
    EXPECT_THAT(send(std::string(65527, 'x')), IsEmpty());
    EXPECT_TRUE(log.contains("too long for the cipher"));
}

TEST_F(CipherChoice, NoneAppliesOnTheRelay) {
    scripted_relay server;
    server.method = 0;
    clock.add_peer([&] { return server.serve(); });
    random_use(nullptr);
    ph.relay = relay_socket(AF_INET, SOCK_DGRAM, 0);
    relay_setopt(*ph.relay, RELAY_OPT_SERVER, server.address());
    ASSERT_EQ(relay_bind(*ph.relay, make_sockaddr_in(INADDR_ANY, 0)), 0);
    use_socket(relay_socket_no(*ph.relay));
    server.take_public_port(ph.sock);

    EXPECT_THAT(send(REQUEST.text()), ElementsAre(REQUEST.text()));
    far_end.send(REQUEST.text(), *relay_getsockname(*ph.relay));
    run();
    EXPECT_EQ(transactions(), 1);
    EXPECT_FALSE(log.contains("recv error")) << "the relay's keepalives are no errors";
}

}  // namespace
}  // namespace qnz::test
