#include "osipparser2/lines.h"

#include <algorithm>

namespace qnz {
namespace {

bool is_line_end(char c) {
    return c == '\r' || c == '\n';
}

bool starts_with_blank(std::string_view text) {
    return text.starts_with(' ') || text.starts_with('\t');
}

}  // namespace

bool starts_with_line_end(std::string_view text) {
    return !text.empty() && is_line_end(text.front());
}

std::string_view next_line(std::string_view& rest) {
    const auto end = std::ranges::find_if(rest, [](char c) { return is_line_end(c); });
    const std::string_view line(rest.begin(), end);
    rest.remove_prefix(line.size());
    if (rest.starts_with('\r')) rest.remove_prefix(1);
    if (rest.starts_with('\n')) rest.remove_prefix(1);
    return line;
}

void next_unfolded_line(std::string_view& rest, std::string& line) {
    const size_t size_at_start = rest.size();
    line = next_line(rest);
    while (!line.empty() && starts_with_blank(rest)) {
        while (starts_with_blank(rest)) rest.remove_prefix(1);
        line.resize(size_at_start - rest.size(), ' ');
        line += next_line(rest);
    }
}

std::optional<size_t> osip_find_next_crlf(std::string_view text) {
    std::string_view rest = text;
    if (next_line(rest).size() == text.size() || starts_with_blank(rest)) return std::nullopt;
    return text.size() - rest.size();
}

std::optional<size_t> osip_find_next_crlfcrlf(std::string_view text) {
    std::string_view rest = text;
    while (const auto next = osip_find_next_crlf(rest)) {
        rest.remove_prefix(*next);
        if (!starts_with_line_end(rest)) continue;
        next_line(rest);
        return text.size() - rest.size();
    }
    return std::nullopt;
}

std::optional<size_t> osip_find_next_occurence(std::string_view pattern, std::string_view text) {
    const size_t pos = text.find(pattern);
    if (pos == text.npos) return std::nullopt;
    return pos;
}

}  // namespace qnz
