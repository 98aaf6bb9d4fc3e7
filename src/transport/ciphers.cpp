#include "transport/ciphers.h"

#include "core/log.h"
#include "core/settings.h"
#include "crypt/keys.h"
#include "crypt/ox518.h"
#include "crypt/rc4.h"
#include "crypt/vos.h"
#include "osipparser2/fields.h"
#include "phone/phone.h"

namespace qnz {
namespace {

constexpr size_t MIN_FAST_TEXT = 3;
constexpr size_t MAX_VOS_ID = 127;

// Our own number: the sender of a request, the addressee of a response.
std::string get_vos_id_by_msg(std::string_view text) {
    auto event = osip_parse(text);
    if (!event) {
        LOG_FAILED();
        return "";
    }
    const osip_message_t& msg = *event->sip;
    return std::string(uri_user(is_request(msg) ? msg.from : msg.to).substr(0, MAX_VOS_ID));
}

std::optional<std::string> get_vos_passwd_by_id(const phone& ph, std::string_view id) {
    const alias* acc = phone_search_alias_by_user(ph, id);
    if (acc) return get_contact_by_dial_digits(*acc, id).s_password;
    LOG("no group matched!");
    return std::nullopt;
}

vos_passwd_lookup passwords_of(const phone& ph) {
    return [&ph](std::string_view id) { return get_vos_passwd_by_id(ph, id); };
}

void apply_rc4(std::string& data) {
    LOG("rc4 crypt: len=%zu", data.size());
    rc4_apply(data, gs_rc4_key);
}

void apply_ox518(std::string& data) {
    ox518_crypt(data, gi_ox518_crypt_t, gi_ox518_crypt_l);
}

}  // namespace

int transport_encipher(const phone& ph, std::string& data) {
    const cipher_keys& keys = cipher_keys_get();
    cipher_result result = CIPHER_DONE;
    if (gi_fast_crypt && data.size() >= MIN_FAST_TEXT) {
        result = fast_wrap(data, keys.fast_crypt_key);
    } else if (gi_rc4_crypt) {
        apply_rc4(data);
    } else if (gi_ox518_crypt) {
        apply_ox518(data);
    } else if (gi_vos_crypt) {
        result = vos_encrypt(data, get_vos_id_by_msg(data), passwords_of(ph));
    } else if (gi_qeb_crypt) {
        result = qeb_encrypt(data, keys.Secret_Data);
    } else if (gi_r4x_crypt) {
        result = r4x_encrypt(data, keys.r4x_crypt);
    } else if (gi_yiq_crypt) {
        yiq_encrypt(data, keys.yiq);
    }
    if (result != CIPHER_TOO_LONG) return 0;
    LOG("datagram too long for the cipher, dropped: len=%zu", data.size());
    return -1;
}

int transport_decipher(const phone& ph, std::string& data) {
    const cipher_keys& keys = cipher_keys_get();
    if (gi_ox518_crypt) {
        apply_ox518(data);
    } else if (gi_vos_crypt) {
        vos_decrypt(data, passwords_of(ph));
    } else if (gi_qeb_crypt) {
        qeb_decrypt(data, keys.Secret_Data);
    } else if (gi_r4x_crypt) {
        r4x_decrypt(data, keys.r4x_crypt);
    } else if (gi_yiq_crypt) {
        yiq_decrypt(data, keys.yiq);
    } else if (gi_rc4_crypt) {
        apply_rc4(data);
    } else if (gi_fast_crypt && data.size() >= FAST_BLOCK_SIZE) {
        if (fast_unwrap(data, keys.fast_crypt_key) == CIPHER_DONE) return 0;
        LOG("fast_decrypt() error: len=%zu", data.size());
        return -1;
    }
    return 0;
}

}  // namespace qnz
