// Small text routines. All of them know ASCII only and ignore the locale.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace qnz {

[[gnu::format(printf, 1, 2)]] std::string format(const char* fmt, ...);
[[gnu::format(printf, 1, 0)]] std::string vformat(const char* fmt, va_list args);

// A C string that may be null, as a view or as a C string that is not.
inline std::string_view view_of(const char* text) {
    return text ? text : "";
}
inline const char* or_empty(const char* text) {
    return text ? text : "";
}

bool iequals(std::string_view a, std::string_view b);
bool istarts_with(std::string_view text, std::string_view prefix);
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

// Blanks, tabs, CR and LF.
std::string_view trim(std::string_view text);
std::string_view trim_right(std::string_view text);
std::string_view trim_left(std::string_view text);

// The text before the first separator (all of it when there is none) and behind it (empty when none).
std::string_view text_before(std::string_view text, char separator);
std::string_view text_after(std::string_view text, char separator);

// Cuts the text up to the next separator off the front of `rest`.
std::string_view next_token(std::string_view& rest, char separator);

// Cuts the next word off the front of `rest`, skipping the white space before it.
std::string_view next_word(std::string_view& rest);

// As atoi() and strtoul() with base 0, but saturating where those overflow.
int to_int(std::string_view text);
std::uint32_t to_uint(std::string_view text);

// The text with a blank in place of each control character, so that it cannot begin a new line.
std::string one_line(std::string_view text);

}  // namespace qnz
