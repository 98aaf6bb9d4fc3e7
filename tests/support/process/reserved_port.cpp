#include "support/process/reserved_port.h"

#include <sys/un.h>

#include <random>

#include "core/file.h"
#include "core/text.h"
#include "support/process/waiting.h"

namespace qnz::test {
namespace {

constexpr unsigned FIRST_PORT = 10'000;
constexpr unsigned BLOCK_SIZE = 10;
constexpr unsigned PORT_BLOCKS = 1'000;

unique_fd bound_socket(int type, const sock_address& address) {
    unique_fd fd(socket(address.storage.ss_family, type | SOCK_CLOEXEC, 0));
    return bind(fd.get(), address.get(), address.len) == 0 ? std::move(fd) : unique_fd();
}

// An abstract socket name: it needs no file, and goes when its holder does.
unique_fd claim(std::uint16_t port) {
    sock_address name = sock_address::unix_path(format("@qnzsip-test-port-%u", port));
    reinterpret_cast<sockaddr_un*>(name.get())->sun_path[0] = '\0';
    return bound_socket(SOCK_DGRAM, name);
}

bool is_free(std::uint16_t port) {
    const sockaddr_in address = make_sockaddr_in(htonl(INADDR_LOOPBACK), port);
    return bound_socket(SOCK_DGRAM, address) && bound_socket(SOCK_STREAM, address);
}

}  // namespace

reserved_port::reserved_port() {
    std::random_device random;
    EXPECT_TRUE(eventually([&] {
        number_ = static_cast<std::uint16_t>(FIRST_PORT + BLOCK_SIZE * (random() % PORT_BLOCKS));
        claim_ = claim(number_);
        return claim_ && is_free(number_) && is_free(number_ + 1);
    })) << "no free port";
}

// Trying to bind the port would take it from the process that is about to.
void reserved_port::expect_bound() const {
    const std::string row = format(": %08X:%04X ", address().sin_addr.s_addr, number_);
    EXPECT_TRUE(eventually([&] { return read_file("/proc/net/udp").value_or("").find(row) != row.npos; }))
        << "nobody listens on " << endpoint();
}

}  // namespace qnz::test
