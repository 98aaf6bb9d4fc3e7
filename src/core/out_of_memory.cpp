#include "core/out_of_memory.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "core/log.h"

namespace qnz {
namespace {

constexpr size_t RESERVE_SIZE = 4096;

// Given back to the heap to pay for the last log line.
std::unique_ptr<char[]> reserve;

void on_out_of_memory() {
    std::set_new_handler(fatal_exit);
    reserve.reset();
    LOG("malloc fail: %s", std::strerror(ENOMEM));
    fatal_exit();
}

}  // namespace

void out_of_memory_install() {
    reserve = std::make_unique<char[]>(RESERVE_SIZE);
    std::set_new_handler(on_out_of_memory);
}

}  // namespace qnz
