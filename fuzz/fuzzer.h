// The entry point that all targets share. A failed expectation, the rig's or a target's, counts as a crash.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "support/log_capture.h"
#include "support/seeded_random.h"

namespace qnz::test {

// Each target defines this.
void fuzz(std::string_view input);

}  // namespace qnz::test

// NOLINTNEXTLINE(misc-definitions-in-headers): each target is a program of one file.
extern "C" int LLVMFuzzerTestOneInput(const char* data, size_t size) {
    {
        const qnz::test::seeded_random random(1);
        const qnz::test::log_capture log;
        qnz::test::fuzz({data, size});
    }
    if (testing::Test::HasFailure()) std::abort();
    return 0;
}
