// Made-up key material for the four ciphers that take theirs from the configuration store.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace qnz::test {

inline std::string sample_qeb_table() {
    std::string table;
    for (int i = 0; i < 4096; ++i) table += static_cast<char>(i * 7 + i / 256);
    return table;
}

inline std::string sample_r4x_map() {
    std::string map;
    for (int i = 0; i < 256; ++i) map += static_cast<char>(i * 5 + 3);
    return map;
}

// Writes the files into the folder and gives the lines for the store.
inline std::string sample_cipher_store(const temp_dir& dir) {
    return "FAST_CRYPT_KEY=000102030405060708090a0B0C0D0E0F\nYIQ_CRYPT_KEY=abc\nQEB_CRYPT_TABLE=" +
           dir.write("qeb", sample_qeb_table()) + "\nR4X_CRYPT_MAP=" + dir.write("r4x", sample_r4x_map()) +
           "\n";
}

}  // namespace qnz::test
