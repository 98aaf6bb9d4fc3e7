#include "crypt/yiq.h"

#include <bit>
#include <cstdint>

#include "core/md5.h"

namespace qnz {
namespace {

char exchange_nibbles(char byte) {
    return static_cast<char>(std::rotl(static_cast<std::uint8_t>(byte), 4));
}

}  // namespace

yiq_key yiq_make_key(std::string_view text) {
    yiq_key key{};
    CvtHex(MD5(text)).copy(key.data(), key.size());
    return key;
}

void yiq_encrypt(std::span<char> data, const yiq_key& key) {
    for (size_t i = 0; i < data.size(); ++i) data[i] = exchange_nibbles(data[i]) ^ key[i % key.size()];
}

void yiq_decrypt(std::span<char> data, const yiq_key& key) {
    for (size_t i = 0; i < data.size(); ++i) data[i] = exchange_nibbles(data[i] ^ key[i % key.size()]);
}

}  // namespace qnz
