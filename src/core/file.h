// Reading small files whole.
#pragma once

#include <optional>
#include <string>

namespace qnz {

// Null with errno set when the file cannot be opened or read.
std::optional<std::string> read_file(const std::string& path);

}  // namespace qnz
