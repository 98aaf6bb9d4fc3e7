// The key material of the signalling ciphers. None is built in: it must equal the carrier's, so it comes
// from the configuration store.
#pragma once

#include "crypt/fast.h"
#include "crypt/qeb.h"
#include "crypt/r4x.h"
#include "crypt/yiq.h"

namespace qnz {

struct cipher_keys {
    fast_key fast_crypt_key{};
    qeb_table Secret_Data{};
    r4x_cipher r4x_crypt;
    yiq_key yiq{};
};

// Reads the material of every cipher that is switched on. -1 after logging each store key that is at fault.
int cipher_keys_load();

const cipher_keys& cipher_keys_get();

}  // namespace qnz
