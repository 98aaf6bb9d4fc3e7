// Registration and calls with a far end that speaks nothing but one of the signalling ciphers.
#include "core/settings.h"
#include "crypt/keys.h"
#include "crypt/ox518.h"
#include "crypt/rc4.h"
#include "crypt/vos.h"
#include "support/cipher_material.h"
#include "support/hex.h"
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

using texts = std::vector<std::string>;

constexpr const char* KEY_LINE = "k=W-KJmhdp\r\n";

// The far end's own copy of what sample_cipher_store() gives the daemon.
const cipher_keys& keys() {
    static const cipher_keys made = [] {
        cipher_keys keys{.r4x_crypt = init_security_map(R4X_MODE, sample_r4x_map()).value(),
                         .yiq = yiq_make_key("abc")};
        set_crypto_key(keys.fast_crypt_key, from_hex("000102030405060708090a0b0c0d0e0f"), FAST_KEY_TYPE);
        std::copy_n(sample_qeb_table().begin(), keys.Secret_Data.size(), keys.Secret_Data.begin());
        return keys;
    }();
    return made;
}

std::optional<std::string> password_of(std::string_view number) {
    return number == "100" ? std::optional<std::string>("secret") : std::nullopt;
}

// What does not unwrap is not understood, though it may be plain text.
void discard_unless(cipher_result result, std::string& data) {
    if (result != CIPHER_DONE) data.clear();
}

struct cipher {
    const char* name;
    command_line options;
    void (*wrap)(std::string&);
    void (*unwrap)(std::string&);
    texts attributes;  // "%d" stands for the first byte of the Call-ID
};

const cipher CIPHERS[] = {
    {"fast",
     {"--fast-crypt"},
     [](std::string& data) { fast_wrap(data, keys().fast_crypt_key); },
     [](std::string& data) { discard_unless(fast_unwrap(data, keys().fast_crypt_key), data); },
     {"crypt=W-KJmhdp"}},
    {"rc4",
     {"--rc4-crypt", "--rc4-key", "carrier"},
     [](std::string& data) { rc4_apply(data, "carrier"); },
     [](std::string& data) { rc4_apply(data, "carrier"); },
     {}},
    {"ox518",
     {"--ox518-crypt", "--ox518-crypt-type", "2", "--ox518-crypt-dep", "64"},
     [](std::string& data) { ox518_crypt(data, OX518_CONVERT_8, 64); },
     [](std::string& data) { ox518_crypt(data, OX518_CONVERT_8, 64); },
     {}},
    {"vos",
     {"--vos-crypt"},
     [](std::string& data) { vos_encrypt(data, "100", password_of); },
     [](std::string& data) { discard_unless(vos_decrypt(data, password_of), data); },
     {"callReferenceValue=%d", "crypt=VOS2000"}},
    {"qeb",
     {"--qeb-crypt"},
     [](std::string& data) { qeb_encrypt(data, keys().Secret_Data); },
     [](std::string& data) { discard_unless(qeb_decrypt(data, keys().Secret_Data), data); },
     {}},
    {"r4x",
     {"--r4x-crypt"},
     [](std::string& data) { r4x_encrypt(data, keys().r4x_crypt); },
     [](std::string& data) { discard_unless(r4x_decrypt(data, keys().r4x_crypt), data); },
     {"crypt=R4X"}},
    {"yiq",
     {"--yiq-crypt"},
     [](std::string& data) { yiq_encrypt(data, keys().yiq); },
     [](std::string& data) { yiq_decrypt(data, keys().yiq); },
     {"crypt=YIQ"}},
};

struct Ciphered : scenario {
    void speak(const cipher& scheme) {
        const std::string material = sample_cipher_store(dir);
        for (std::string_view rest = material; !rest.empty();) {
            const std::string_view line = next_token(rest, '\n');
            store[std::string(text_before(line, '='))] = text_after(line, '=');
        }
        store["MAC0%-"] = "02-00-00-00-00-01";
        far_end.wrap = [&scheme](std::string data) { return scheme.wrap(data), data; };
        far_end.unwrap = [&scheme](std::string data) { return scheme.unwrap(data), data; };
    }

    // What the gateway was told before the channel was switched on, each thing once.
    texts attributes_set() {
        texts attributes;
        for (const std::string& request : gateway.take()) {
            const std::string_view action = text_after(request, ' ');
            if (action == "enable on") return attributes;
            const std::string value(text_after(action, ' '));
            if (action.starts_with("attr ") && std::count(attributes.begin(), attributes.end(), value) == 0) {
                attributes.push_back(value);
            }
        }
        return {"the channel was not switched on"};
    }
};

struct UnderCipher : Ciphered, ::testing::WithParamInterface<cipher> {
    texts attributes_for(const call_leg& leg) {
        texts attributes = GetParam().attributes;
        for (std::string& each : attributes) {
            if (!each.ends_with("%d")) continue;
            each.replace(each.size() - 2, 2, std::to_string(leg.dialog().call_id.at(0)));
        }
        return attributes;
    }
};

TEST_P(UnderCipher, ThePhoneRegistersCallsAndIsCalled) {
    const bool fast = view_of(GetParam().name) == "fast";
    const texts mac = fast ? texts{"02-00-00-00-00-01"} : texts{};
    speak(GetParam());
    start(GetParam().options);
    const sip_text registration = far_end.expect("REGISTER");
    EXPECT_EQ(registration.headers("MAC"), mac);
    far_end.reply(registration, 200);
    handset.expect("SVRD0");
    advance(1s);

    handset.dial("200");
    auto callee = far_end.expect_invite("200");
    EXPECT_EQ(callee.invite().headers("MAC"), mac);
    EXPECT_EQ(callee.invite().body.find(KEY_LINE) != std::string::npos, fast);
    callee.answer(audio_sdp() + KEY_LINE);
    EXPECT_EQ(attributes_set(), attributes_for(callee));
    for (int flashes = 0; flashes < 2; ++flashes) {
        handset.flash();
        EXPECT_EQ(callee.accept("INVITE").headers("MAC"), mac);
    }
    gateway.forget();
    handset.hang_up();
    callee.accept("BYE");

    auto caller = far_end.invite("100", {.body = audio_sdp() + KEY_LINE});
    caller.expect(180);
    handset.lift();
    EXPECT_EQ(caller.expect(200).body.find(KEY_LINE) != std::string::npos, fast);
    caller.ack();
    EXPECT_EQ(attributes_set(), attributes_for(caller));
    caller.hang_up();

    for (const char* secret : {"secret", "carrier", "0a0B0C0D"}) EXPECT_FALSE(log.contains(secret)) << secret;
}

INSTANTIATE_TEST_SUITE_P(Each, UnderCipher, ::testing::ValuesIn(CIPHERS),
                         [](const auto& row) { return row.param.name; });

TEST_F(Ciphered, MediaStayPlainWhenTheCallerOffersNoKeyOrAnotherOne) {
    speak(CIPHERS[0]);
    start_registered({"--fast-crypt"});
    const std::pair<const char*, texts> cases[] = {{"", {}}, {"k=prompt\r\n", {"crypt="}}};
    for (const auto& [key_line, attributes] : cases) {
        auto caller = far_end.invite("100", {.body = audio_sdp() + key_line});
        caller.expect(180);
        handset.lift();
        EXPECT_THAT(caller.expect(200).body, Not(HasSubstr("\nk=")));
        caller.ack();
        EXPECT_EQ(attributes_set(), attributes);
        caller.hang_up();
        handset.hang_up();
    }
}

TEST_F(Ciphered, WithoutItsKeyMaterialTheDaemonDoesNotStartAndSendsNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"--fast-crypt", "FAST_CRYPT_KEY is missing"},
        {"--qeb-crypt", "QEB_CRYPT_TABLE is missing"},
        {"--r4x-crypt", "R4X_CRYPT_MAP is missing"},
        {"--yiq-crypt", "YIQ_CRYPT_KEY is missing"},
    };
    for (const auto& [option, complaint] : cases) {
        settings_reset();
        log.clear();
        EXPECT_EQ(try_start({option}), -1) << option;
        EXPECT_TRUE(log.contains(complaint)) << option;
    }
    far_end.expect_nothing();
    EXPECT_TRUE(far_end.other_datagrams.empty());
    handset.expect_nothing();
}

}  // namespace
}  // namespace qnz::test
