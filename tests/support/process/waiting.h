// Waiting in real time for what other processes do.
#pragma once

#include <functional>
#include <string>

#include "support/rig/located.h"

namespace qnz::test {

// Polls until the condition holds. A test that has already failed does not wait again.
[[nodiscard]] bool eventually(const std::function<bool()>& condition);

// A text that another process keeps adding to.
class growing_text {
public:
    explicit growing_text(std::function<std::string()> read_all) : read_all_(std::move(read_all)) {}

    // Waits for these in this order, maybe with other text between them. All up to the last one is used up.
    template <class... More>
    void expect(const located_text& first, const More&... more) {
        for (const std::string& text : {first.value, std::string(more)...}) await(first, text);
    }

    std::string all() const { return read_all_(); }
    std::string unread() const { return all().substr(used_up_); }

private:
    void await(const located_text& where, const std::string& text);

    std::function<std::string()> read_all_;
    size_t used_up_ = 0;
};

}  // namespace qnz::test
