#include "support/test_clock.h"

namespace qnz::test {

int test_clock::set_wall(wall_time time) {
    wall_at_zero_ = time - now_ / 1000;
    return 0;
}

int test_clock::wait(std::span<pollfd> fds, msec timeout) {
    do {
        if (int ready = poll(fds.data(), fds.size(), 0); ready != 0) {
            ++activity_;
            return ready;
        }
    } while (serve_peers());
    if (timeout > 0) advance(timeout);
    return 0;
}

bool test_clock::serve_peers() {
    bool served = false;
    for (auto& serve : peers_) served |= serve();
    if (served) ++activity_;
    return served;
}

}  // namespace qnz::test
