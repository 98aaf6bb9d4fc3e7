#include "crypt/qeb.h"

#include "core/bytes.h"
#include "core/log.h"
#include "core/random.h"

namespace qnz {
namespace {

constexpr size_t READABLE_SIZE = 2;
constexpr size_t HEADER_SIZE = 4;

struct qeb_header {
    std::uint8_t SCNo;
    std::uint8_t Factor;
    std::uint16_t length;
};

// Its own inverse. The frame holds at least a header.
void WUMZ_Secret(std::string& frame, const qeb_table& table) {
    size_t row = static_cast<std::uint8_t>(frame[0]) * QEB_ROW_SIZE;
    for (size_t i = READABLE_SIZE; i < frame.size(); ++i) {
        frame[i] ^= static_cast<char>(table[row + (i - READABLE_SIZE) % QEB_ROW_SIZE] ^ frame[1]);
    }
}

qeb_header read_header(std::string_view frame, const qeb_table& table) {
    std::string plain(frame.substr(0, HEADER_SIZE));
    WUMZ_Secret(plain, table);
    byte_reader in(plain);
    return {in.u8(), in.u8(), in.be16()};
}

bool WUMZ_DeSecret(std::string& frame, const qeb_table& table) {
    if (frame.size() <= HEADER_SIZE) return false;
    qeb_header header = read_header(frame, table);
    LOG("SCNo=%d Factor=%d raw_len=%d len=%zu", header.SCNo, header.Factor, header.length, frame.size());
    if (header.length != frame.size()) return false;
    WUMZ_Secret(frame, table);
    return true;
}

}  // namespace

cipher_result qeb_encrypt(std::string& data, const qeb_table& Secret_Data) {
    if (data.empty()) return CIPHER_REFUSED;
    if (HEADER_SIZE + data.size() > CIPHER_MAX_LENGTH) return CIPHER_TOO_LONG;
    auto SCNo = static_cast<std::uint8_t>(random_u32());
    auto Factor = static_cast<std::uint8_t>(random_u32());
    LOG("SCNo=%d Factor=%d", SCNo, Factor);

    std::string header;
    put_u8(header, SCNo);
    put_u8(header, Factor);
    put_be16(header, HEADER_SIZE + data.size());
    WUMZ_Secret(data.insert(0, header), Secret_Data);
    return CIPHER_DONE;
}

cipher_result qeb_decrypt(std::string& data, const qeb_table& Secret_Data) {
    if (!WUMZ_DeSecret(data, Secret_Data)) return CIPHER_REFUSED;
    data.erase(0, HEADER_SIZE);
    return CIPHER_DONE;
}

bool check_packet(std::string_view data, const qeb_table& Secret_Data) {
    return data.size() > HEADER_SIZE && read_header(data, Secret_Data).length == data.size();
}

}  // namespace qnz
