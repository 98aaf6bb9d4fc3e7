// Small messages for the tests of this folder.
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "osipparser2/fields.h"
#include "osipparser2/msg_parse.h"
#include "osipparser2/msg_write.h"

namespace qnz::test {

inline const std::string OPTIONS_HEAD =
    "OPTIONS sip:bob@h SIP/2.0\r\n"
    "From: <sip:al@h>;tag=1\r\n"
    "To: <sip:bob@h>\r\n";

inline std::string repeated(std::string_view piece, int count) {
    std::string text;
    while (count-- > 0) text += piece;
    return text;
}

// Null when the text is refused.
inline message_ptr parsed(std::string_view text) {
    auto msg = new_message();
    return osip_message_parse(*msg, text) == 0 ? std::move(msg) : nullptr;
}

inline message_ptr options_with(const std::string& headers, const std::string& body = "") {
    return parsed(OPTIONS_HEAD + headers + "\r\n\r\n" + body);
}

}  // namespace qnz::test
