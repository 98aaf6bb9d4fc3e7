// What the relay client's handshake and its data path share.
#pragma once

#include "core/log.h"
#include "nat/relay.h"

namespace qnz {

constexpr std::uint8_t RELAY_ATYP_IPV4 = 1;

// Requests, replies, datagram headers and keepalives all have one layout: three bytes of their own, the
// address type, an address and a port.
constexpr size_t RELAY_HEADER_SIZE = 10;

struct relay_header {
    std::uint8_t tag = 0;
    std::uint8_t code = 0;
    std::uint8_t fragment = 0;
    std::uint8_t address_type = RELAY_ATYP_IPV4;
    sockaddr_in address{};
};

std::string relay_header_write(const relay_header& header);
relay_header relay_header_read(std::string_view bytes);

int relay_fail(relay& client, int error, const char* what, const char* function, const char* file, int line);

}  // namespace qnz

// Both log, keep the error in the client and give -1.
#define RELAY_FAILED(client, error) relay_fail(client, error, "FAILED", __func__, __FILE_NAME__, __LINE__)
#define RELAY_SYS_ERROR(client, error) \
    relay_fail(client, error, "SYS ERROR", __func__, __FILE_NAME__, __LINE__)

#define RELAY_LOG(fmt, ...)                                                    \
    log_print(log_stream::err, "%s:%s:%d: " fmt "\n", __func__, __FILE_NAME__, \
              __LINE__ __VA_OPT__(, ) __VA_ARGS__)
