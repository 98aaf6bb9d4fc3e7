#include "support/rig/sip_text.h"

#include "core/log.h"
#include "core/text.h"

namespace qnz::test {
namespace {

bool is_named(std::string_view line, std::string_view name) {
    return iequals(trim(text_before(line, ':')), name);
}

std::string sdp_head(std::string_view address) {
    return format("v=0\r\no=far 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 %.*s\r\nt=0 0\r\n", SV_ARG(address));
}

}  // namespace

sip_text sip_text::parse(std::string_view datagram) {
    sip_text msg;
    msg.start_line = trim(next_token(datagram, '\n'));
    for (std::string_view line; !(line = trim(next_token(datagram, '\n'))).empty();)
        msg.lines.emplace_back(line);
    msg.body = datagram;
    return msg;
}

std::string sip_text::text() const {
    std::string out = start_line + "\r\n";
    for (const std::string& line : lines) out += line + "\r\n";
    if (!body.empty() && header("Content-Type").empty()) out += "Content-Type: application/sdp\r\n";
    if (header("Content-Length").empty()) out += format("Content-Length: %zu\r\n", body.size());
    return out + "\r\n" + body;
}

std::string sip_text::method() const {
    return status() ? "" : std::string(text_before(start_line, ' '));
}

std::string sip_text::uri() const {
    return std::string(text_before(text_after(start_line, ' '), ' '));
}

int sip_text::status() const {
    return start_line.starts_with("SIP/") ? to_int(text_after(start_line, ' ')) : 0;
}

std::string sip_text::header(std::string_view name) const {
    const std::vector<std::string> values = headers(name);
    return values.empty() ? "" : values.front();
}

std::vector<std::string> sip_text::headers(std::string_view name) const {
    std::vector<std::string> values;
    for (const std::string& line : lines) {
        if (is_named(line, name)) values.emplace_back(trim(text_after(line, ':')));
    }
    return values;
}

std::string sip_text::tag(std::string_view name) const {
    const std::string value = header(name);
    const size_t at = value.rfind(";tag=");
    return at == std::string::npos ? "" : std::string(text_before(text_after(value.substr(at), '='), ';'));
}

std::string sip_text::uri_in(std::string_view name) const {
    const std::string value = header(name);
    const bool bracketed = value.find('<') != std::string::npos;
    return std::string(bracketed ? text_before(text_after(value, '<'), '>') : text_before(value, ';'));
}

int sip_text::cseq() const {
    return to_int(header("CSeq"));
}

std::string sip_text::cseq_method() const {
    return std::string(text_after(header("CSeq"), ' '));
}

sip_text& sip_text::with(const header_lines& replacements) {
    for (const std::string& replacement : replacements) {
        std::erase_if(lines,
                      [&](const std::string& line) { return is_named(line, text_before(replacement, ':')); });
    }
    for (const std::string& replacement : replacements) {
        if (!replacement.ends_with(':')) lines.push_back(replacement);
    }
    return *this;
}

sip_text response_to(const sip_text& request, int status, std::string_view to_tag) {
    sip_text response{format("SIP/2.0 %d Scripted", status)};
    for (const char* name : {"Via", "Record-Route", "From", "To", "Call-ID", "CSeq"}) {
        for (const std::string& value : request.headers(name))
            response.lines.push_back(name + (": " + value));
    }
    if (request.tag("To").empty() && !to_tag.empty()) {
        response.with({"To: " + request.header("To") + ";tag=" + std::string(to_tag)});
    }
    return response;
}

std::string audio_sdp(int port, std::string_view address) {
    return sdp_head(address) + format("m=audio %d RTP/AVP 0 8 101\r\n", port) +
           "a=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\na=rtpmap:101 telephone-event/8000\r\n";
}

std::string hold_sdp(int port) {
    return audio_sdp(port, "0.0.0.0") + "a=sendonly\r\n";
}

std::string fax_sdp(int port) {
    return sdp_head("127.0.0.1") + format("m=image %d udptl t38\r\n", port) +
           "a=T38FaxVersion:0\r\na=T38FaxMaxDatagram:272\r\na=T38FaxUdpEC:t38UDPRedundancy\r\n";
}

}  // namespace qnz::test
