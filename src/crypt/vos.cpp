#include "crypt/vos.h"

#include "core/bytes.h"
#include "core/log.h"
#include "crypt/rc4.h"

namespace qnz {
namespace {

constexpr std::uint16_t PROTOCOL_ID = 0x4B53;
constexpr std::uint16_t ALGORITHM_RC4 = 1;
constexpr std::uint8_t ID_TYPE_NUMBER = 0;
constexpr size_t MAX_ID_SIZE = 255;

cipher_result refuse() {
    LOG_FAILED();
    return CIPHER_REFUSED;
}

void vos_crypt_put_header(std::string& packet, std::uint16_t length) {
    put_be16(packet, PROTOCOL_ID);
    put_be16(packet, 0);
    put_be16(packet, ALGORITHM_RC4);
    put_be16(packet, length);
}

bool check_header(byte_reader& in) {
    std::uint16_t protocol = in.be16();
    std::uint16_t reserve = in.be16();
    std::uint16_t algorithm = in.be16();
    std::uint16_t length = in.be16();
    if (!in.ok()) return false;
    LOG("protocol=%x reserve=%d algorithm=%d length=%d", protocol, reserve, algorithm, length);
    return protocol == PROTOCOL_ID && length == in.rest().size();
}

}  // namespace

cipher_result vos_encrypt(std::string& data, std::string_view id, const vos_passwd_lookup& passwd_of) {
    if (id.empty() || id.size() > MAX_ID_SIZE) return refuse();
    auto passwd = passwd_of(id);
    if (!passwd) return refuse();
    size_t length = 2 + id.size() + data.size();
    if (length > CIPHER_MAX_LENGTH) return CIPHER_TOO_LONG;

    std::string head;
    vos_crypt_put_header(head, length);
    put_u8(head, ID_TYPE_NUMBER);
    put_u8(head, id.size());
    head += id;
    rc4_apply(data, *passwd);
    data.insert(0, head);
    return CIPHER_DONE;
}

cipher_result vos_decrypt(std::string& data, const vos_passwd_lookup& passwd_of) {
    byte_reader in(data);
    if (!check_header(in)) return refuse();
    in.u8();  // the identifier's type
    std::string_view id = in.take(in.u8());
    if (!in.ok() || in.rest().empty()) return refuse();
    auto passwd = passwd_of(id);
    if (!passwd) {
        LOG("can not get password!");
        return refuse();
    }
    data.erase(0, data.size() - in.rest().size());
    rc4_apply(data, *passwd);
    return CIPHER_DONE;
}

}  // namespace qnz
