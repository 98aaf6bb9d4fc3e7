#include "osipparser2/uri_escape.h"

#include "core/text.h"

namespace qnz {

int set_osip_pound_as_alphanum(int flag) {
    if (flag) osip_pound_as_alphanum = 1;
    return flag;
}

bool osip_is_alphanum(char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte == '#' && osip_pound_as_alphanum);
}

std::string osip_uri_escape_nonascii_and_nondef(std::string_view text, std::string_view allowed) {
    std::string escaped;
    for (const char byte : text) {
        if (osip_is_alphanum(byte) || allowed.find(byte) != allowed.npos)
            escaped += byte;
        else
            escaped += format("%%%02X", static_cast<unsigned char>(byte));
    }
    return escaped;
}

}  // namespace qnz
