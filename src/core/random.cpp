#include "core/random.h"

#include <fcntl.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "core/log.h"
#include "core/unique_fd.h"

namespace qnz {
namespace {

// getrandom() refuses while a freshly booted device gathers entropy; the telephone cannot wait for that.
std::uint32_t system_random() {
    std::uint32_t value = 0;
    constexpr ssize_t size = sizeof value;
    if (getrandom(&value, size, GRND_NONBLOCK) == size) return value;
    unique_fd device(open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    if (device && TEMP_FAILURE_RETRY(read(device.get(), &value, size)) == size) return value;
    LOG("no random source:%s", std::strerror(errno));
    fatal_exit();
}

std::uint32_t (*current_source)() = system_random;

}  // namespace

std::uint32_t random_u32() {
    return current_source();
}

void random_use(std::uint32_t (*source)()) {
    current_source = source ? source : system_random;
}

}  // namespace qnz
