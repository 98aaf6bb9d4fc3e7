#include "osipparser2/msg_write.h"

#include <span>

#include "core/text.h"
#include "osipparser2/fields.h"
#include "osipparser2/value_write.h"

namespace qnz {
namespace {

constexpr size_t USUAL_MESSAGE_SIZE = 1000;
constexpr size_t TELEPHONE_EVENT_SIZE = 4;
constexpr int LOWEST_STATUS = 100;
constexpr int HIGHEST_STATUS = 699;

// Builds a text line by line, and remembers whether any value could not be written.
class line_writer {
public:
    explicit line_writer(size_t expected_size) { text_.reserve(expected_size); }

    void add(std::string_view piece) { text_ += piece; }

    template <class T>
    void add_value(const T& value) {
        ok_ = append_value(text_, value) && ok_;
    }

    void end_line() {
        for (char& byte : std::span(text_).subspan(line_start_))
            if (is_control(byte)) byte = ' ';
        text_ += "\r\n";
        line_start_ = text_.size();
    }

    void line(std::string_view text) {
        add(text);
        end_line();
    }

    void add_bytes(std::string_view bytes) {
        text_ += bytes;
        line_start_ = text_.size();
    }

    template <class T>
    void single(std::string_view lead, const T* value) {
        if (!value) return;
        add(lead);
        add_value(*value);
        end_line();
    }

    template <class T>
    void one_per_line(std::string_view lead, const osip_list_t& list) {
        for (const T& value : items<T>(list)) single(lead, &value);
    }

    template <class T>
    void joined(std::string_view lead, const osip_list_t& list) {
        if (items<T>(list).empty()) return;
        for (const T& value : items<T>(list)) {
            add(lead);
            add_value(value);
            lead = ", ";
        }
        end_line();
    }

    // Not through the library's writer, which changes the case of a name.
    void extension_headers(const osip_list_t& list) {
        for (const auto& header : items<osip_header_t>(list)) {
            add(view_of(header.hname));
            add(": ");
            line(view_of(header.hvalue));
        }
    }

    std::optional<std::string> finish() {
        if (!ok_) return std::nullopt;
        return std::move(text_);
    }

private:
    static bool is_control(unsigned char byte) { return (byte < ' ' && byte != '\t') || byte == 0x7F; }

    std::string text_;
    size_t line_start_ = 0;
    bool ok_ = true;
};

bool has_start_line(const osip_message_t& msg) {
    if (is_request(msg)) return msg.req_uri != nullptr;
    return msg.status_code >= LOWEST_STATUS && msg.status_code <= HIGHEST_STATUS && msg.reason_phrase;
}

void write_start_line(line_writer& out, const osip_message_t& msg) {
    const char* version = msg.sip_version ? msg.sip_version : osip_protocol_version;
    if (!is_request(msg)) return out.line(format("%s %d %s", version, msg.status_code, msg.reason_phrase));
    out.add(msg.sip_method);
    out.add(" ");
    out.add_value(*msg.req_uri);
    out.add(" ");
    out.line(version);
}

void write_headers(line_writer& out, const osip_message_t& msg, bool no_route) {
    out.one_per_line<osip_via_t>("Via: ", msg.vias);
    out.one_per_line<osip_record_route_t>("Record-Route: ", msg.record_routes);
    if (!no_route) out.one_per_line<osip_route_t>("Route: ", msg.routes);
    out.single("From: ", msg.from);
    out.single("To: ", msg.to);
    out.single("Call-ID: ", msg.call_id);
    out.single("CSeq: ", msg.cseq);
    out.one_per_line<osip_contact_t>("Contact: ", msg.contacts);
    out.one_per_line<osip_authorization_t>("Authorization: ", msg.authorizations);
    out.one_per_line<osip_www_authenticate_t>("WWW-Authenticate: ", msg.www_authenticates);
    out.one_per_line<osip_proxy_authenticate_t>("Proxy-Authenticate: ", msg.proxy_authenticates);
    out.one_per_line<osip_proxy_authorization_t>("Proxy-Authorization: ", msg.proxy_authorizations);
    out.extension_headers(msg.headers);
    out.joined<osip_allow_t>("Allow: ", msg.allows);
    out.single("Content-Type: ", msg.content_type);
    out.joined<osip_content_encoding_t>("Content-Encoding: ", msg.content_encodings);
    out.single("Mime-Version: ", msg.mime_version);
    out.one_per_line<osip_call_info_t>("Call-Info: ", msg.call_infos);
    out.one_per_line<osip_alert_info_t>("Alert-Info: ", msg.alert_infos);
    out.one_per_line<osip_error_info_t>("Error-Info: ", msg.error_infos);
    out.joined<osip_accept_t>("Accept: ", msg.accepts);
    out.joined<osip_accept_encoding_t>("Accept-Encoding: ", msg.accept_encodings);
    out.joined<osip_accept_language_t>("Accept-Language: ", msg.accept_languages);
}

void write_body(line_writer& out, const osip_body_t& body) {
    const bool has_headers = body.headers && osip_list_size(body.headers) > 0;
    out.single("content-type: ", body.content_type);
    if (has_headers) out.extension_headers(*body.headers);
    if (has_headers || body.content_type) out.end_line();
    if (body.body) out.add_bytes({body.body, body.length});
}

std::optional<std::string> write_bodies(const osip_message_t& msg) {
    const items<osip_body_t> bodies(msg.bodies);
    line_writer out(0);
    for (const auto& body : bodies) {
        if (msg.mime_version) out.line("--++");
        write_body(out, body);
    }
    if (msg.mime_version && !bodies.empty()) out.line("--++--");
    return out.finish();
}

std::optional<std::string> write_with_content(const osip_message_t& msg, bool no_route,
                                              std::string_view content) {
    if (!msg.from || !msg.to || !has_start_line(msg)) return std::nullopt;
    line_writer out(USUAL_MESSAGE_SIZE + content.size());
    write_start_line(out, msg);
    write_headers(out, msg, no_route);
    out.add("Content-Length: ");
    out.line(osip_list_size(&msg.bodies) > 0 ? format("%5zu", content.size()) : "0");
    out.end_line();
    out.add_bytes(content);
    return out.finish();
}

std::optional<std::string> write_message(const osip_message_t& msg, bool no_route) {
    const auto content = write_bodies(msg);
    if (!content) return std::nullopt;
    return write_with_content(msg, no_route, *content);
}

std::optional<std::string> keep_in_cache(osip_message_t& msg, std::optional<std::string> text) {
    set_field(msg.message, osip_ptr<char>(text ? osip_copy(*text) : nullptr));
    msg.message_length = text ? text->size() : 0;
    msg.message_property = text ? MESSAGE_TEXT_CURRENT : MESSAGE_TEXT_STALE;
    return text;
}

}  // namespace

std::optional<std::string> osip_message_to_str_route(osip_message_t& msg, bool no_route) {
    if (!no_route && msg.message && msg.message_property == MESSAGE_TEXT_CURRENT)
        return std::string(msg.message, msg.message_length);
    return keep_in_cache(msg, write_message(msg, no_route));
}

std::optional<std::string> osip_message_to_str(osip_message_t& msg) {
    return osip_message_to_str_route(msg, false);
}

std::optional<std::string> osip_message_to_str2_route(osip_message_t& msg, bool no_route) {
    const std::string_view body = body_of(msg).value_or("");
    if (body.size() < TELEPHONE_EVENT_SIZE) return std::nullopt;
    return keep_in_cache(msg, write_with_content(msg, no_route, body.substr(0, TELEPHONE_EVENT_SIZE)));
}

std::optional<std::string> osip_message_to_str2(osip_message_t& msg) {
    return osip_message_to_str2_route(msg, false);
}

std::string to_text(const osip_message_t* msg) {
    return msg ? write_message(*msg, false).value_or("") : "";
}

}  // namespace qnz
