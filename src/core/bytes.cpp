#include "core/bytes.h"

namespace qnz {
namespace {

std::uint32_t big_endian(std::string_view bytes) {
    std::uint32_t value = 0;
    for (char byte : bytes) value = value << 8 | static_cast<std::uint8_t>(byte);
    return value;
}

std::uint32_t little_endian(std::string_view bytes) {
    return big_endian(std::string(bytes.rbegin(), bytes.rend()));
}

}  // namespace

void put_u8(std::string& out, std::uint8_t value) {
    out.push_back(static_cast<char>(value));
}

void put_be16(std::string& out, std::uint16_t value) {
    for (int shift : {8, 0}) put_u8(out, static_cast<std::uint8_t>(value >> shift));
}

void put_be32(std::string& out, std::uint32_t value) {
    for (int shift : {24, 16, 8, 0}) put_u8(out, static_cast<std::uint8_t>(value >> shift));
}

void put_le16(std::string& out, std::uint16_t value) {
    for (int shift : {0, 8}) put_u8(out, static_cast<std::uint8_t>(value >> shift));
}

void put_le32(std::string& out, std::uint32_t value) {
    for (int shift : {0, 8, 16, 24}) put_u8(out, static_cast<std::uint8_t>(value >> shift));
}

std::uint8_t byte_reader::u8() {
    return static_cast<std::uint8_t>(big_endian(take(1)));
}

std::uint16_t byte_reader::be16() {
    return static_cast<std::uint16_t>(big_endian(take(2)));
}

std::uint32_t byte_reader::be32() {
    return big_endian(take(4));
}

std::uint16_t byte_reader::le16() {
    return static_cast<std::uint16_t>(little_endian(take(2)));
}

std::uint32_t byte_reader::le32() {
    return little_endian(take(4));
}

std::string_view byte_reader::take(size_t count) {
    if (count > rest_.size()) {
        ok_ = false;
        rest_ = {};
        return {};
    }
    std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return taken;
}

}  // namespace qnz
