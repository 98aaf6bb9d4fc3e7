// The vos wrapper: a header that names a local number, then the text under RC4 with that number's password.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "crypt/cipher.h"

namespace qnz {

// Nothing for a number that is not ours.
using vos_passwd_lookup = std::function<std::optional<std::string>(std::string_view id)>;

cipher_result vos_encrypt(std::string& data, std::string_view id, const vos_passwd_lookup& passwd_of);
cipher_result vos_decrypt(std::string& data, const vos_passwd_lookup& passwd_of);

}  // namespace qnz
