#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/unique_fd.h"

namespace qnz::test {

temp_dir::temp_dir() {
    EXPECT_NE(mkdtemp(path_.data()), nullptr);
}

temp_dir::~temp_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string temp_dir::write(std::string_view name, std::string_view content) const {
    const unique_fd file(open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    EXPECT_EQ(::write(file.get(), content.data(), content.size()), std::ssize(content));
    return path(name);
}

}  // namespace qnz::test
