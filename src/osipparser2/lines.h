// Cutting received text into lines. A line ends with CR LF, a lone CR or a lone LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qnz {

// Cuts a line and its end off the front of `rest`; the last line may have no end.
std::string_view next_line(std::string_view& rest);

// The same for a header, which goes on over the lines that begin with a blank or a tab (RFC 3261 section
// 7.3.1). Each fold turns into as many blanks in `line`. An empty line is never continued.
void next_unfolded_line(std::string_view& rest, std::string& line);

bool starts_with_line_end(std::string_view text);

// Where the next line begins; nothing when the first has no end or is continued by a folded line.
std::optional<size_t> osip_find_next_crlf(std::string_view text);
// Where the text behind the first empty line begins.
std::optional<size_t> osip_find_next_crlfcrlf(std::string_view text);
std::optional<size_t> osip_find_next_occurence(std::string_view pattern, std::string_view text);

}  // namespace qnz
