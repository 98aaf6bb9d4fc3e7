// Expected bytes are published vectors where it says so; the others were calculated apart from this code.
#include <gtest/gtest.h>

#include "core/random.h"
#include "core/settings.h"
#include "core/syscfg.h"
#include "crypt/keys.h"
#include "crypt/ox518.h"
#include "crypt/rc4.h"
#include "crypt/vos.h"
#include "support/cipher_material.h"
#include "support/hex.h"
#include "support/log_capture.h"

namespace qnz::test {
namespace {

std::optional<std::string> passwd_of(std::string_view id) {
    if (id == "1001" || id.size() == 255) return "Key";
    return std::nullopt;
}

class Ciphers : public testing::Test {
protected:
    Ciphers() {
        gi_fast_crypt = gi_qeb_crypt = gi_r4x_crypt = gi_yiq_crypt = 1;
        syscfg_parse(sample_cipher_store(dir), "test");
        EXPECT_EQ(cipher_keys_load(), 0);
    }
    ~Ciphers() override {
        settings_reset();
        random_use(nullptr);
    }

    template <class Unwrap>
    void expect_refused(std::initializer_list<const char*> packets, Unwrap unwrap) {
        for (const char* hex : packets) {
            std::string data = from_hex(hex);
            EXPECT_EQ(unwrap(data), CIPHER_REFUSED) << hex;
            EXPECT_EQ(data, from_hex(hex));
        }
    }

    template <class Wrap, class Unwrap>
    void expect_longest_text(size_t size, Wrap wrap, Unwrap unwrap) {
        std::string data(size, 'x');
        EXPECT_EQ(wrap(data), CIPHER_DONE);
        EXPECT_EQ(unwrap(data), CIPHER_DONE);
        data += 'x';
        EXPECT_EQ(wrap(data), CIPHER_TOO_LONG);
        EXPECT_TRUE(data == std::string(size + 1, 'x'));
    }

    log_capture log;
    temp_dir dir;
    const cipher_keys& keys = cipher_keys_get();
};

TEST_F(Ciphers, FastBlockIsPublishedXteaAtFullLength) {
    const fast_key key{0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f};
    const fast_block plain{0x41424344, 0x45464748}, coded{0x497df3d0, 0x72612cb5};
    EXPECT_EQ(encipher_new(plain, key, 32), coded);
    EXPECT_EQ(decipher_new(coded, key, 32), plain);
}

TEST_F(Ciphers, FastPadsWithOneToEightBlanks) {
    const std::pair<const char*, const char*> cases[] = {
        {"OPTIONS", "f0fc54443223ade7 3ff2d0d30b2e9cbd"},
        {"SIP/2.0 200\r\n", "f03e34add9f95649 b4bbfdaa88db7b5c"},
        {"SIP/2.0 200 OK", "f13d6af04a46f22c cdfd621ba703d2c5"},
    };
    for (auto [text, wire] : cases) {
        std::string data = text;
        fast_wrap(data, keys.fast_crypt_key);
        EXPECT_EQ(data, from_hex(wire));
        fast_unwrap(data, keys.fast_crypt_key);
        EXPECT_EQ(data, text);
    }
}

TEST_F(Ciphers, FastTakesWholeBlocksOnly) {
    auto wrap = [&](std::string& data) { return fast_wrap(data, keys.fast_crypt_key); };
    auto unwrap = [&](std::string& data) { return fast_unwrap(data, keys.fast_crypt_key); };
    expect_refused({"f0fc54443223ade7 3ff2d0d3"}, unwrap);
    expect_longest_text(65526, wrap, unwrap);

    std::string blanks(8, ' ');
    fast_encrypt(blanks, keys.fast_crypt_key);
    EXPECT_EQ(unwrap(blanks), CIPHER_DONE);
    EXPECT_EQ(blanks, "");
}

TEST_F(Ciphers, Rc4) {
    const std::array<const char*, 3> cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},                    // published
        {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},  // published
        {"", "Plaintext", "8e74e828cd433842fe"},
        {"\xe9\xff", "Plaintext", "a280063c2b9d9ed607"},
    };
    for (auto [key, text, wire] : cases) {
        std::string data = text;
        rc4_apply(data, key);
        EXPECT_EQ(data, from_hex(wire));
    }

    // RFC 6229, the 40-bit key at offset 256, reached in two steps.
    rc4_state state = rc4_setup(from_hex("0102030405"));
    std::string skipped(256, '\0'), stream(8, '\0');
    rc4_crypt(state, skipped);
    rc4_crypt(state, stream);
    EXPECT_EQ(stream, from_hex("1cfcf62b03eddb64"));
}

TEST_F(Ciphers, VosNamesTheNumberAndUsesItsPassword) {
    std::string data = "Plaintext";
    EXPECT_EQ(vos_encrypt(data, "2002", passwd_of), CIPHER_REFUSED);
    EXPECT_EQ(vos_encrypt(data, "1001", passwd_of), CIPHER_DONE);
    EXPECT_EQ(data, from_hex("4b53 0000 0001 000f 00 04 31303031 bbf316e8d940af0ad3"));

    data = from_hex("4b53 ffff 0009 0102 07 ff") + std::string(255, '7') + from_hex("bb");
    EXPECT_EQ(vos_decrypt(data, passwd_of), CIPHER_DONE);
    EXPECT_EQ(data, "P");
}

TEST_F(Ciphers, VosRefusesMalformedPackets) {
    auto unwrap = [](std::string& data) { return vos_decrypt(data, passwd_of); };
    expect_refused({"", "4b53 0000 0001 00", "4b53 0000 0001 0000", "4b53 0000 0001 0001 00",
                    "4b53 0000 0001 0006 00 04 31303031",      // no payload
                    "4b53 0000 0001 0007 00 06 31303031 bb",   // the identifier runs past the end
                    "4b53 0000 0001 0008 00 04 31303031 bb",   // length
                    "4b54 0000 0001 0007 00 04 31303031 bb",   // protocol
                    "4b53 0000 0001 0007 00 04 32303032 bb"},  // not our number
                   unwrap);
    EXPECT_TRUE(log.contains("can not get password!"));
    expect_longest_text(
        65529, [](std::string& data) { return vos_encrypt(data, "1001", passwd_of); }, unwrap);
}

TEST_F(Ciphers, Qeb) {
    auto wrap = [&](std::string& data) { return qeb_encrypt(data, keys.Secret_Data); };
    auto unwrap = [&](std::string& data) { return qeb_decrypt(data, keys.Secret_Data); };
    static unsigned draws;
    draws = 0;
    random_use([]() -> std::uint32_t { return draws++ % 2 ? 0x9a : 0xf3; });

    std::string data = "SIP/2.0 180 Ringing";
    wrap(data);
    EXPECT_EQ(data, from_hex("f3 9a c5eb a4a7b13721243d240e0e1900093bab9b9e8086"));
    EXPECT_TRUE(check_packet(data, keys.Secret_Data));
    EXPECT_FALSE(check_packet(data + "x", keys.Secret_Data));
    unwrap(data);
    EXPECT_EQ(data, "SIP/2.0 180 Ringing");

    expect_refused({""}, wrap);
    expect_refused({"", "f3", "f3 9a c5f8", "f3 9a c5eb a4a7"}, unwrap);
    expect_longest_text(65531, wrap, unwrap);
}

TEST_F(Ciphers, Yiq) {
    EXPECT_EQ(std::string(keys.yiq.begin(), keys.yiq.end()), "900150983cd24fb0d6963f7d28e17f72");  // RFC 1321
    const std::string text = "REGISTER sip:example.com SIP/2.0\r\n\xe9";
    std::string data = text;
    yiq_encrypt(data, keys.yiq);
    EXPECT_EQ(data, from_hex("1c6444a500756d1d3154f2359730e526b231ff60d150c1b2300df134c545d531 e990ae"));
    yiq_decrypt(data, keys.yiq);
    EXPECT_EQ(data, text);
}

TEST_F(Ciphers, R4x) {
    auto wrap = [&](std::string& data) { return r4x_encrypt(data, keys.r4x_crypt); };
    auto unwrap = [&](std::string& data) { return r4x_decrypt(data, keys.r4x_crypt); };
    std::string data = "ACK \xe9";
    wrap(data);
    EXPECT_EQ(data, from_hex("0001 0005 48527aa390"));
    unwrap(data);
    EXPECT_EQ(data, "ACK \xe9");

    expect_refused({""}, wrap);
    expect_refused({"", "0001 0004 48527aa3", "0002 0005 48527aa390", "0001 0006 48527aa390"}, unwrap);
    expect_longest_text(65535, wrap, unwrap);
}

TEST_F(Ciphers, Ox518ReordersWholePairsWithinTheLimit) {
    const struct {
        int kind, limit;
        const char* expected;
        int result = 0;
    } cases[] = {
        {1, 40, "6745230189a"},     {7, 40, "6745230189a"}, {1, 7, "2301456789a"},
        {1, 3, "0123456789a", -1},  {2, 40, "9876543210a"}, {2, 5, "3210456789a"},
        {2, 1, "0123456789a", -1},  {3, 40, "2301674589a"}, {4, 40, "1032547698a"},
        {4, -1, "0123456789a", -1}, {4, 3, "1023456789a"},
    };
    for (auto& c : cases) {
        std::string data = "0123456789a";
        EXPECT_EQ(ox518_crypt(data, c.kind, c.limit), c.result);
        EXPECT_EQ(data, c.expected) << c.kind << " " << c.limit;
    }
}

TEST_F(Ciphers, BadKeyMaterialIsNamedButNotShown) {
    std::string twice = sample_r4x_map();
    twice[255] = twice[0];
    const std::string cases[][3] = {
        {"FAST_CRYPT_KEY", "5ec2e7", "must be 32 hexadecimal digits"},
        {"FAST_CRYPT_KEY", "5ec2e7030405060708090a0b0c0d0e0g", "must be 32 hexadecimal digits"},
        {"FAST_CRYPT_KEY", "5ec2e7030405060708090a0b0c0d0e0f1", "must be 32 hexadecimal digits"},
        {"QEB_CRYPT_TABLE", dir.path("absent"), "names a file that cannot be read"},
        {"QEB_CRYPT_TABLE", dir.write("long", sample_qeb_table() + "\n"), "must name a file of exactly 4096"},
        {"R4X_CRYPT_MAP", dir.write("short", "abc"), "must name a file of exactly 256"},
        {"R4X_CRYPT_MAP", dir.write("twice", twice), "must name a permutation"},
        {"YIQ_CRYPT_KEY", "", "is empty"},
    };
    for (auto& [key, value, fault] : cases) {
        log.clear();
        syscfg_parse(key + "=" + value + "\n", "test");
        EXPECT_EQ(cipher_keys_load(), -1);
        EXPECT_TRUE(log.contains(key + " " + fault)) << value;
        EXPECT_FALSE(log.contains("5ec2e7"));
    }
    EXPECT_TRUE(log.contains("FAST_CRYPT_KEY is missing"));

    settings_reset();
    EXPECT_EQ(cipher_keys_load(), 0) << "a cipher that is off needs no key";
}

}  // namespace
}  // namespace qnz::test
