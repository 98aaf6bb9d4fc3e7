// A SIP message as plain text. It shares no code with the daemon's parser, so it cannot share its mistakes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"

namespace qnz::test {

// Whole lines such as "Expires: 60".
using header_lines = std::vector<std::string>;

struct sip_text {
    static sip_text parse(std::string_view datagram);
    // Adds the Content-Length, and takes a body without Content-Type for SDP.
    std::string text() const;

    std::string method() const;  // empty for a response
    std::string uri() const;
    int status() const;  // 0 for a request

    // Names ignore case. A missing header gives an empty text.
    std::string header(std::string_view name) const;
    std::vector<std::string> headers(std::string_view name) const;
    std::string tag(std::string_view name) const;
    // What stands between the angle brackets, or before the parameters.
    std::string uri_in(std::string_view name) const;
    int cseq() const;
    std::string cseq_method() const;
    std::string call_id() const { return header("Call-ID"); }

    // Each line takes the place of the earlier ones of its name. One that ends at its colon only removes
    // them.
    sip_text& with(const header_lines& replacements);

    std::string start_line;
    header_lines lines;
    std::string body;
    msec time = 0;  // when it arrived
};

sip_text response_to(const sip_text& request, int status, std::string_view to_tag);

// An audio description on loopback: PCMU, PCMA and telephone events under payload 101.
std::string audio_sdp(int port = 4000, std::string_view address = "127.0.0.1");
std::string hold_sdp(int port = 4000);
std::string fax_sdp(int port = 4002);

}  // namespace qnz::test
