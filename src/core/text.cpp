#include "core/text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace qnz {
namespace {

constexpr std::string_view WHITE_SPACE = " \t\r\n";
constexpr size_t USUAL_TEXT_SIZE = 2048;

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char printable(char c) {
    return static_cast<unsigned char>(c) < ' ' || c == '\x7f' ? ' ' : c;
}

std::string map_chars(std::string_view text, char (*map)(char)) {
    std::string mapped(text);
    for (char& c : mapped) c = map(c);
    return mapped;
}

}  // namespace

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    return text;
}

std::string vformat(const char* fmt, va_list args) {
    const int error = errno;
    char usual[USUAL_TEXT_SIZE];
    va_list first_try;
    va_copy(first_try, args);
    const auto length = static_cast<size_t>(std::max(std::vsnprintf(usual, sizeof usual, fmt, first_try), 0));
    va_end(first_try);
    if (length < sizeof usual) return {usual, length};

    std::string text(length, '\0');
    errno = error;  // for %m
    std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    return text;
}

bool iequals(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lower(x) == lower(y); });
}

bool istarts_with(std::string_view text, std::string_view prefix) {
    return iequals(text.substr(0, prefix.size()), prefix);
}

std::string to_lower(std::string_view text) {
    return map_chars(text, lower);
}

std::string to_upper(std::string_view text) {
    return map_chars(text, upper);
}

std::string_view trim(std::string_view text) {
    return trim_right(trim_left(text));
}

std::string_view trim_right(std::string_view text) {
    return text.substr(0, text.find_last_not_of(WHITE_SPACE) + 1);
}

std::string_view trim_left(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of(WHITE_SPACE), text.size()));
}

std::string_view text_before(std::string_view text, char separator) {
    return text.substr(0, text.find(separator));
}

std::string_view text_after(std::string_view text, char separator) {
    const size_t at = text.find(separator);
    return text.substr(at == text.npos ? text.size() : at + 1);
}

std::string_view next_token(std::string_view& rest, char separator) {
    std::string_view token = text_before(rest, separator);
    rest = text_after(rest, separator);
    return token;
}

std::string_view next_word(std::string_view& rest) {
    rest = trim_left(rest);
    std::string_view word = rest.substr(0, rest.find_first_of(WHITE_SPACE));
    rest.remove_prefix(word.size());
    return word;
}

int to_int(std::string_view text) {
    const long long value = std::strtoll(std::string(text).c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::uint32_t to_uint(std::string_view text) {
    const long long value = std::strtoll(std::string(text).c_str(), nullptr, 0);
    constexpr long long limit = UINT32_MAX;
    return value > limit || value < -limit ? UINT32_MAX : static_cast<std::uint32_t>(value);
}

std::string one_line(std::string_view text) {
    return map_chars(text, printable);
}

}  // namespace qnz
