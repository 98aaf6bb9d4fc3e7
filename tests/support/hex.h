// Bytes written in hexadecimal, for expected values.
#pragma once

#include <string>
#include <string_view>

#include "core/text.h"

namespace qnz::test {

// Blanks may stand between the bytes.
inline std::string from_hex(std::string_view digits) {
    std::string bytes;
    for (; !(digits = trim_left(digits)).empty(); digits.remove_prefix(2)) {
        bytes += static_cast<char>(std::stoi(std::string(digits.substr(0, 2)), nullptr, 16));
    }
    return bytes;
}

}  // namespace qnz::test
