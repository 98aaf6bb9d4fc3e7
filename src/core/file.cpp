#include "core/file.h"

#include <fcntl.h>

#include <cerrno>

#include "core/unique_fd.h"

namespace qnz {

std::optional<std::string> read_file(const std::string& path) {
    unique_fd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return std::nullopt;
    std::string content;
    char chunk[4096];
    while (ssize_t count = TEMP_FAILURE_RETRY(read(file.get(), chunk, sizeof chunk))) {
        if (count < 0) return std::nullopt;
        content.append(chunk, static_cast<size_t>(count));
    }
    return content;
}

}  // namespace qnz
