#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace qnz::test {

log_capture::log_capture() {
    innermost_ = this;
    log_use(collect);
}

log_capture::~log_capture() {
    innermost_ = outer_;
    if (outer_) return;
    log_use(nullptr);
    if (testing::Test::HasFailure()) std::fwrite(text_.data(), 1, text_.size(), stderr);
}

void log_capture::clear() {
    text_.clear();
    out_.clear();
}

void log_capture::collect(log_stream stream, std::string_view text) {
    for (log_capture* capture = innermost_; capture; capture = capture->outer_) {
        capture->text_ += text;
        if (stream == log_stream::out) capture->out_ += text;
    }
}

}  // namespace qnz::test
