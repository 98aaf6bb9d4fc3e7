#include "crypt/r4x.h"

#include <bitset>

#include "core/bytes.h"
#include "core/log.h"
#include "core/text.h"

namespace qnz {
namespace {

constexpr size_t HEADER_SIZE = 4;
constexpr size_t MIN_PACKET_SIZE = 9;
constexpr int ERROR_EMPTY = 1;

void substitute(std::string& text, const r4x_map& map) {
    for (char& byte : text) byte = static_cast<char>(map[static_cast<std::uint8_t>(byte)]);
}

}  // namespace

std::optional<r4x_cipher> init_security_map(int mode, std::string_view encode_map) {
    if (mode != R4X_MODE) {
        LOG("Unknown map mode %d", mode);
        return std::nullopt;
    }
    if (encode_map.size() != R4X_MAP_SIZE) return std::nullopt;
    r4x_cipher cipher;
    std::bitset<R4X_MAP_SIZE> used;
    for (size_t plain = 0; plain < R4X_MAP_SIZE; ++plain) {
        auto coded = static_cast<std::uint8_t>(encode_map[plain]);
        cipher.EncodeMapTable[plain] = coded;
        cipher.DecodeMapTable[coded] = static_cast<std::uint8_t>(plain);
        used[coded] = true;
    }
    return used.all() ? std::optional(cipher) : std::nullopt;
}

cipher_result r4x_encrypt(std::string& data, const r4x_cipher& cipher) {
    if (data.empty()) {
        LOG("Encode error: code: : %d", ERROR_EMPTY);
        return CIPHER_REFUSED;
    }
    if (data.size() > CIPHER_MAX_LENGTH) return CIPHER_TOO_LONG;
    std::string header;
    put_be16(header, R4X_MODE);
    put_be16(header, data.size());
    substitute(data, cipher.EncodeMapTable);
    data.insert(0, header);
    return CIPHER_DONE;
}

cipher_result r4x_decrypt(std::string& data, const r4x_cipher& cipher) {
    byte_reader in(data);
    if (data.size() < MIN_PACKET_SIZE || in.be16() != R4X_MODE || in.be16() != data.size() - HEADER_SIZE) {
        LOG_FAILED();
        return CIPHER_REFUSED;
    }
    substitute(data.erase(0, HEADER_SIZE), cipher.DecodeMapTable);
    return CIPHER_DONE;
}

void dump(std::string_view bytes) {
    std::string text;
    for (std::uint8_t byte : bytes) text += format("%x ", byte);
    log_print(log_stream::out, "%s\n", text.c_str());
}

}  // namespace qnz
