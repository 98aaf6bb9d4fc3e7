#include "crypt/fast.h"

#include "core/bytes.h"

namespace qnz {
namespace {

constexpr std::uint32_t DELTA = 0x9E3779B9;
constexpr std::uint32_t CYCLES = 8;

std::uint32_t mix(std::uint32_t half, std::uint32_t round_key) {
    return (((half << 4) ^ (half >> 5)) + half) ^ round_key;
}

int each_block(std::string& data, const fast_key& key, decltype(encipher_new) transform) {
    if (data.size() % FAST_BLOCK_SIZE != 0) return -1;
    std::string out;
    out.reserve(data.size());
    for (byte_reader in(data); !in.rest().empty();) {
        fast_block block = transform({in.be32(), in.be32()}, key, CYCLES);
        put_be32(out, block.y);
        put_be32(out, block.z);
    }
    data = std::move(out);
    return 0;
}

}  // namespace

void set_crypto_key(fast_key& key, std::string_view bytes, int type) {
    if (type != FAST_KEY_TYPE || bytes.size() != FAST_KEY_SIZE) return;
    byte_reader in(bytes);
    for (std::uint32_t& word : key) word = in.le32();
}

fast_block encipher_new(fast_block block, const fast_key& key, std::uint32_t cycles) {
    for (std::uint32_t sum = 0; cycles > 0; --cycles) {
        block.y += mix(block.z, sum + key[sum & 3]);
        sum += DELTA;
        block.z += mix(block.y, sum + key[(sum >> 11) & 3]);
    }
    return block;
}

fast_block decipher_new(fast_block block, const fast_key& key, std::uint32_t cycles) {
    for (std::uint32_t sum = DELTA * cycles; cycles > 0; --cycles) {
        block.z -= mix(block.y, sum + key[(sum >> 11) & 3]);
        sum -= DELTA;
        block.y -= mix(block.z, sum + key[sum & 3]);
    }
    return block;
}

int fast_encrypt(std::string& data, const fast_key& key) {
    return each_block(data, key, encipher_new);
}

int fast_decrypt(std::string& data, const fast_key& key) {
    return each_block(data, key, decipher_new);
}

cipher_result fast_wrap(std::string& data, const fast_key& key) {
    size_t blanks = FAST_BLOCK_SIZE - (data.size() + 1) % FAST_BLOCK_SIZE;
    if (blanks + data.size() + 1 > CIPHER_MAX_LENGTH) return CIPHER_TOO_LONG;
    data.insert(0, blanks, ' ').push_back('\0');
    fast_encrypt(data, key);
    return CIPHER_DONE;
}

cipher_result fast_unwrap(std::string& data, const fast_key& key) {
    if (fast_decrypt(data, key) != 0) return CIPHER_REFUSED;
    data.erase(0, data.find_first_not_of(' '));
    if (data.ends_with('\0')) data.pop_back();
    return CIPHER_DONE;
}

}  // namespace qnz
