// Reading and writing binary records held in strings, whatever the host's byte order and alignment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qnz {

void put_u8(std::string& out, std::uint8_t value);
void put_be16(std::string& out, std::uint16_t value);
void put_be32(std::string& out, std::uint32_t value);
void put_le16(std::string& out, std::uint16_t value);
void put_le32(std::string& out, std::uint32_t value);

// Never reads past the end: a read that does not fit gives zero or an empty view, and ok() turns false.
class byte_reader {
public:
    explicit byte_reader(std::string_view data) : rest_(data) {}

    std::uint8_t u8();
    std::uint16_t be16();
    std::uint32_t be32();
    std::uint16_t le16();
    std::uint32_t le32();
    std::string_view take(size_t count);

    std::string_view rest() const { return rest_; }
    bool ok() const { return ok_; }

private:
    std::string_view rest_;
    bool ok_ = true;
};

}  // namespace qnz
