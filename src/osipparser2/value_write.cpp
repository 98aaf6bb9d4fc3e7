#include "osipparser2/value_write.h"

#include "core/text.h"
#include "osipparser2/uri_escape.h"

namespace qnz {
namespace {

template <class T>
bool append_with(int (*write)(const T*, char**), std::string& out, const T& object) {
    char* text = nullptr;
    if (write(&object, &text) != 0) return false;
    out += view_of(osip_ptr<char>(text).get());
    return true;
}

template <class T>
std::string text_of(const T* object) {
    std::string text;
    if (object && !append_value(text, *object)) text.clear();
    return text;
}

void append_escaped(std::string& out, std::string_view lead, const char* part, std::string_view allowed) {
    if (part) out.append(lead).append(osip_uri_escape_nonascii_and_nondef(part, allowed));
}

void append_userinfo(std::string& out, const osip_uri_t& uri) {
    if (!uri.username) return;
    append_escaped(out, "", uri.username, userinfo_def);
    append_escaped(out, ":", uri.password, password_def);
    out += '@';
}

void append_hostport(std::string& out, const osip_uri_t& uri) {
    const std::string_view host = uri.host;
    const bool is_ipv6 = host.find(':') != host.npos;
    out.append(is_ipv6 ? "[" : "").append(host).append(is_ipv6 ? "]" : "");
    if (uri.port) out.append(":").append(uri.port);
}

void append_params_and_headers(std::string& out, const osip_uri_t& uri) {
    for (const auto& param : items<osip_uri_param_t>(uri.url_params)) {
        append_escaped(out, ";", param.gname, uri_param_def);
        append_escaped(out, "=", param.gvalue, uri_param_def);
    }
    std::string_view lead = "?";
    for (const auto& header : items<osip_uri_header_t>(uri.url_headers)) {
        append_escaped(out, lead, header.gname, header_param_def);
        append_escaped(out, "=", or_empty(header.gvalue), header_param_def);
        lead = "&";
    }
}

}  // namespace

bool append_value(std::string& out, const osip_uri_t& uri) {
    if (!uri.string && !uri.host) return false;
    out.append(uri.scheme ? uri.scheme : "sip").append(":");
    if (uri.string) {  // The library keeps a URI of any other scheme in one piece.
        out += uri.string;
        return true;
    }
    append_userinfo(out, uri);
    append_hostport(out, uri);
    append_params_and_headers(out, uri);
    return true;
}

bool append_value(std::string& out, const osip_from_t& address) {
    if (!address.url) {
        out += '*';
        return view_of(address.displayname) == "*";
    }
    if (address.displayname) out.append(address.displayname).append(" ");
    out += '<';
    if (!append_value(out, *address.url)) return false;
    out += '>';
    for (const auto& param : items<osip_generic_param_t>(address.gen_params)) {
        out.append(";").append(view_of(param.gname));
        if (param.gvalue) out.append("=").append(param.gvalue);
    }
    return true;
}

bool append_value(std::string& out, const osip_via_t& via) {
    return append_with(osip_via_to_str, out, via);
}

bool append_value(std::string& out, const osip_call_id_t& call_id) {
    return append_with(osip_call_id_to_str, out, call_id);
}

bool append_value(std::string& out, const osip_cseq_t& cseq) {
    return append_with(osip_cseq_to_str, out, cseq);
}

bool append_value(std::string& out, const osip_authorization_t& credentials) {
    return append_with(osip_authorization_to_str, out, credentials);
}

bool append_value(std::string& out, const osip_www_authenticate_t& challenge) {
    return append_with(osip_www_authenticate_to_str, out, challenge);
}

bool append_value(std::string& out, const osip_content_type_t& type) {
    const bool is_empty_accept = !type.type && !type.subtype;  // RFC 3261 section 20.1
    return is_empty_accept || append_with(osip_content_type_to_str, out, type);
}

bool append_value(std::string& out, const osip_content_length_t& token) {
    out += view_of(token.value);
    return true;
}

bool append_value(std::string& out, const osip_call_info_t& info) {
    return append_with(osip_call_info_to_str, out, info);
}

bool append_value(std::string& out, const osip_accept_encoding_t& encoding) {
    return append_with(osip_accept_encoding_to_str, out, encoding);
}

std::string to_text(const osip_uri_t* uri) {
    return text_of(uri);
}

std::string to_text(const osip_from_t* address) {
    return text_of(address);
}

std::string to_text(const osip_via_t* via) {
    return text_of(via);
}

std::string to_text(const osip_call_id_t* call_id) {
    return text_of(call_id);
}

std::string to_text(const osip_cseq_t* cseq) {
    return text_of(cseq);
}

std::string to_text(const osip_authorization_t* credentials) {
    return text_of(credentials);
}

std::string to_text(const osip_www_authenticate_t* challenge) {
    return text_of(challenge);
}

std::string to_text(const osip_content_type_t* type) {
    return text_of(type);
}

}  // namespace qnz
