// Every cipher takes the input as a frame from the wire, and as a text that must survive the round trip.
#include <numeric>

#include "crypt/fast.h"
#include "crypt/ox518.h"
#include "crypt/qeb.h"
#include "crypt/r4x.h"
#include "crypt/vos.h"
#include "crypt/yiq.h"
#include "fuzzer.h"
#include "support/cipher_material.h"

namespace qnz::test {
namespace {

constexpr size_t SHORTEST_TEXT = 5;

template <class Key, class Encrypt, class Decrypt>
void try_cipher(std::string_view input, const Key& key, Encrypt encrypt, Decrypt decrypt) {
    std::string frame(input), text(input);
    decrypt(frame, key);
    encrypt(text, key);
    decrypt(text, key);
    if (input.size() >= SHORTEST_TEXT) EXPECT_EQ(text, input);
}

qeb_table counting_table() {
    qeb_table table;
    std::iota(table.begin(), table.end(), 0);
    return table;
}

std::optional<std::string> password_of(std::string_view id) {
    return id == "100" ? std::optional("secret") : std::nullopt;
}

}  // namespace

void fuzz(std::string_view input) {
    static const qeb_table table = counting_table();
    static const r4x_cipher map = init_security_map(R4X_MODE, sample_r4x_map()).value();
    try_cipher(input, table, qeb_encrypt, qeb_decrypt);
    try_cipher(input, map, r4x_encrypt, r4x_decrypt);
    try_cipher(input, yiq_make_key("abc"), yiq_encrypt, yiq_decrypt);
    try_cipher(
        input, password_of, [](auto& text, auto& key) { vos_encrypt(text, "100", key); }, vos_decrypt);
    for (int kind = OX518_CONVERT_16; kind <= OX518_PARITY_EXCHANGE_8; ++kind) {
        auto scramble = [&](std::string& text, int limit) { ox518_crypt(text, kind, limit); };
        try_cipher(input, input.empty() ? 0 : static_cast<signed char>(input[0]), scramble, scramble);
    }

    // This frame is a text between blanks and a NUL, so not every text comes back.
    const fast_key key{1, 2, 3, 4};
    std::string frame(input);
    fast_encrypt(frame, key);
    fast_unwrap(frame, key);
    fast_wrap(frame, key);
    EXPECT_EQ(fast_unwrap(frame, key), CIPHER_DONE);
}

}  // namespace qnz::test
