// A clock that only moves when told to, or when the code under test would otherwise sleep.
#pragma once

#include <functional>
#include <vector>

#include "core/clock.h"

namespace qnz::test {

// Is the process's clock for as long as it lives.
class test_clock final : public clock_source {
public:
    test_clock() { clock_use(this); }
    ~test_clock() { clock_use(nullptr); }
    test_clock(const test_clock&) = delete;
    test_clock& operator=(const test_clock&) = delete;

    void advance(msec delay) { now_ += delay; }

    // A scripted peer gets its turn whenever the code under test waits, so it needs no thread. `serve` must
    // not wait itself, and says whether it did anything.
    void add_peer(std::function<bool()> serve) { peers_.push_back(std::move(serve)); }

    msec now() override { return now_; }
    wall_time wall() override { return wall_at_zero_ + now_ / 1000; }
    int set_wall(wall_time time) override;

    // Lets the peers answer; when nothing is ready even then, the whole timeout passes at once.
    int wait(std::span<pollfd> fds, msec timeout) override;

    // Gives every peer a turn, and says whether one did anything.
    bool serve_peers();

    // Grows whenever a wait finds a descriptor ready or a peer does something.
    unsigned activity() const { return activity_; }

private:
    unsigned activity_ = 0;
    msec now_ = 1'000'000;
    wall_time wall_at_zero_ = 1'700'000'000;
    std::vector<std::function<bool()>> peers_;
};

}  // namespace qnz::test
