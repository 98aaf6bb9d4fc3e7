#include "crypt/keys.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/bytes.h"
#include "core/file.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/syscfg.h"
#include "core/text.h"

namespace qnz {
namespace {

cipher_keys keys;

// What is wrong with a value, empty when nothing is. It never quotes the value, which may be a secret.
using fault = std::string;

fault read_exactly(const char* path, std::string& bytes, size_t size) {
    auto content = read_file(path);
    if (!content) return format("names a file that cannot be read: %s", strerror(errno));
    bytes = std::move(*content);
    return bytes.size() == size ? "" : format("must name a file of exactly %zu bytes", size);
}

// Stops at the first pair that is not two hexadecimal digits.
std::string decode_hex(std::string_view digits) {
    std::string bytes;
    for (; digits.size() >= 2; digits.remove_prefix(2)) {
        std::uint8_t byte = 0;
        if (std::from_chars(digits.data(), digits.data() + 2, byte, 16).ptr != digits.data() + 2) break;
        put_u8(bytes, byte);
    }
    return bytes;
}

fault load_fast(const char* digits) {
    std::string bytes = decode_hex(digits);
    if (strlen(digits) != 2 * FAST_KEY_SIZE || bytes.size() != FAST_KEY_SIZE)
        return "must be 32 hexadecimal digits";
    set_crypto_key(keys.fast_crypt_key, bytes, FAST_KEY_TYPE);
    return "";
}

fault load_qeb(const char* path) {
    std::string table;
    fault wrong = read_exactly(path, table, keys.Secret_Data.size());
    if (wrong.empty()) std::copy(table.begin(), table.end(), keys.Secret_Data.begin());
    return wrong;
}

fault load_r4x(const char* path) {
    std::string map;
    if (fault wrong = read_exactly(path, map, R4X_MAP_SIZE); !wrong.empty()) return wrong;
    auto cipher = init_security_map(R4X_MODE, map);
    if (!cipher) return "must name a permutation of the 256 byte values";
    keys.r4x_crypt = *cipher;
    return "";
}

fault load_yiq(const char* text) {
    keys.yiq = yiq_make_key(text);
    return "";
}

struct key_source {
    const int& enabled;
    const char* option;
    const char* store_key;
    fault (*load)(const char* value);
};

constexpr key_source key_sources[] = {
    {gi_fast_crypt, "fast-crypt", "FAST_CRYPT_KEY", load_fast},
    {gi_qeb_crypt, "qeb-crypt", "QEB_CRYPT_TABLE", load_qeb},
    {gi_r4x_crypt, "r4x-crypt", "R4X_CRYPT_MAP", load_r4x},
    {gi_yiq_crypt, "yiq-crypt", "YIQ_CRYPT_KEY", load_yiq},
};

fault load(const key_source& source) {
    const char* value = getsyscfg(source.store_key);
    if (!value) return "is missing from the configuration store";
    return *value ? source.load(value) : "is empty";
}

}  // namespace

int cipher_keys_load() {
    keys = {};
    int result = 0;
    for (const key_source& source : key_sources) {
        fault wrong = source.enabled ? load(source) : "";
        if (wrong.empty()) continue;
        LOG_RED("%s: %s %s", source.option, source.store_key, wrong.c_str());
        result = -1;
    }
    return result;
}

const cipher_keys& cipher_keys_get() {
    return keys;
}

}  // namespace qnz
