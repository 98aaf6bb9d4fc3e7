// A private folder that is removed, with all that is in it, at the end of the test.
#pragma once

#include <string>
#include <string_view>

namespace qnz::test {

class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::string& path() const { return path_; }
    std::string path(std::string_view name) const { return path_ + "/" + std::string(name); }

    // Creates or replaces a file, and gives its path.
    std::string write(std::string_view name, std::string_view content) const;

private:
    // Not under $TMPDIR, which may be too long for the path of a UNIX socket.
    std::string path_ = "/tmp/qnzsip-XXXXXX";
};

}  // namespace qnz::test
