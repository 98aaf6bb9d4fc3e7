// Collects the log for as long as it lives, and shows it when the test has failed.
#pragma once

#include <string>
#include <string_view>

#include "core/log.h"

namespace qnz::test {

class log_capture {
public:
    log_capture();
    ~log_capture();
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    // Both streams, in the order of writing.
    const std::string& text() const { return text_; }
    // Standard output alone.
    const std::string& out() const { return out_; }
    bool contains(std::string_view part) const { return text_.find(part) != text_.npos; }
    void clear();

private:
    static void collect(log_stream stream, std::string_view text);
    static inline log_capture* innermost_ = nullptr;

    log_capture* outer_ = innermost_;
    std::string text_;
    std::string out_;
};

}  // namespace qnz::test
