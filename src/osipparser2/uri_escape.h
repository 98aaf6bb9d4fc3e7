// Percent-escaping of URI parts (RFC 3261 section 25.1), with a setting for servers that want the '#' of
// a dialled number as it is.
#pragma once

#include <string>
#include <string_view>

namespace qnz {

// What each part of a URI may hold besides letters and digits.
constexpr std::string_view userinfo_def = "-_.!~*'()&=+$,;?/";
constexpr std::string_view password_def = "-_.!~*'()&=+$,";
constexpr std::string_view uri_param_def = "-_.!~*'()[]/:&+$";
constexpr std::string_view header_param_def = "-_.!~*'()[]/?:+$";

inline int osip_pound_as_alphanum = 0;

// Switches the setting on, never off, and gives the flag back.
int set_osip_pound_as_alphanum(int flag);

bool osip_is_alphanum(char byte);
std::string osip_uri_escape_nonascii_and_nondef(std::string_view text, std::string_view allowed);

}  // namespace qnz
