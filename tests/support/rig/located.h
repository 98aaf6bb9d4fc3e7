// Lets the rig report a failure at the scenario's line in place of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace qnz::test {

// An argument that remembers where it was written.
template <class T>
struct located {
    template <class U>
    requires std::is_convertible_v<U, T> located(U&& given, const char* in_file = __builtin_FILE(),
                                                 int at_line = __builtin_LINE())
        : value(std::forward<U>(given)), file(in_file), line(at_line) {}

    void fail(const std::string& why) const { ADD_FAILURE_AT(file, line) << why; }

    T value;
    const char* file;
    int line;
};

using located_text = located<std::string>;

}  // namespace qnz::test
