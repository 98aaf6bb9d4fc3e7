#include "osipparser2/fields.h"

#include "core/text.h"
#include "osipparser2/known_headers.h"
#include "osipparser2/msg_parse.h"
#include "osipparser2/msg_write.h"

namespace qnz {
namespace {

template <class T>
T* find_named(const osip_list_t& list, char* T::*name_field, std::string_view name) {
    for (T& element : items<T>(list))
        if (iequals(view_of(element.*name_field), name)) return &element;
    return nullptr;
}

template <class T>
void remove_named(osip_list_t& list, char* T::*name_field, std::string_view name) {
    for (int pos = osip_list_size(&list) - 1; pos >= 0; --pos)
        if (iequals(view_of(item_at<T>(list, pos)->*name_field), name)) list_take<T>(list, pos);
}

bool is_sdp(const osip_content_type_t* type) {
    return type && iequals(view_of(type->type), "application") && iequals(view_of(type->subtype), "sdp");
}

}  // namespace

bool is_request(const osip_message_t& msg) {
    return msg.sip_method != nullptr;
}

std::string_view sip_method(const osip_message_t& msg) {
    return view_of(msg.sip_method);
}

std::string_view reason_phrase(const osip_message_t& msg) {
    return view_of(msg.reason_phrase);
}

std::string_view cseq_method(const osip_message_t& msg) {
    return view_of(msg.cseq ? msg.cseq->method : nullptr);
}

std::string_view cseq_number_text(const osip_message_t& msg) {
    return view_of(msg.cseq ? msg.cseq->number : nullptr);
}

int cseq_number(const osip_message_t& msg) {
    return to_int(cseq_number_text(msg));
}

std::string call_id_text(const osip_message_t& msg) {
    return to_text(msg.call_id);
}

bool has_mandatory_headers(const osip_message_t& msg) {
    return top_via(msg) && msg.from && msg.to && msg.call_id && msg.cseq;
}

osip_via_t* top_via(const osip_message_t& msg) {
    return first_item<osip_via_t>(msg.vias);
}

osip_contact_t* first_contact(const osip_message_t& msg) {
    return first_item<osip_contact_t>(msg.contacts);
}

std::string_view via_branch(const osip_via_t* via) {
    return via ? find_param(via->via_params, "branch").value_or("") : "";
}

osip_uri_t* uri_of(const osip_from_t* address) {
    return address ? address->url : nullptr;
}

std::string_view uri_user(const osip_uri_t* uri) {
    return view_of(uri ? uri->username : nullptr);
}

std::string_view uri_host(const osip_uri_t* uri) {
    return view_of(uri ? uri->host : nullptr);
}

std::string_view uri_port(const osip_uri_t* uri) {
    return view_of(uri ? uri->port : nullptr);
}

std::string_view uri_user(const osip_from_t* address) {
    return uri_user(uri_of(address));
}

std::string_view uri_host(const osip_from_t* address) {
    return uri_host(uri_of(address));
}

std::string_view uri_port(const osip_from_t* address) {
    return uri_port(uri_of(address));
}

std::string_view display_name(const osip_from_t* address) {
    return view_of(address ? address->displayname : nullptr);
}

std::string_view tag_of(const osip_from_t* address) {
    return address ? find_param(address->gen_params, "tag").value_or("") : "";
}

void set_tag(osip_from_t& address, std::string_view tag) {
    set_param(address.gen_params, "tag", tag);
}

std::optional<std::string_view> find_param(const osip_list_t& params, std::string_view name) {
    const auto* param = find_named(params, &osip_uri_param_t::gname, name);
    if (!param) return std::nullopt;
    return view_of(param->gvalue);
}

void set_param(osip_list_t& params, std::string_view name, std::string_view value) {
    osip_ptr<char> copy(value.empty() ? nullptr : osip_copy(value));
    if (auto* param = find_named(params, &osip_uri_param_t::gname, name))
        set_field(param->gvalue, std::move(copy));
    else
        osip_uri_param_add(&params, osip_copy(name), copy.release());
}

void remove_param(osip_list_t& params, std::string_view name) {
    remove_named(params, &osip_uri_param_t::gname, name);
}

std::optional<std::string_view> header_value(const osip_message_t& msg, std::string_view name) {
    const auto* header = find_named(msg.headers, &osip_header_t::hname, name);
    if (!header) return std::nullopt;
    return view_of(header->hvalue);
}

int header_count(const osip_message_t& msg, std::string_view name) {
    int count = 0;
    for (const osip_header_t& header : items<osip_header_t>(msg.headers))
        count += iequals(view_of(header.hname), name) ? 1 : 0;
    return count;
}

void remove_header(osip_message_t& msg, std::string_view name) {
    remove_named(msg.headers, &osip_header_t::hname, name);
    osip_message_force_update(msg);
}

int add_header(osip_message_t& msg, std::string_view name, std::string_view value) {
    osip_message_force_update(msg);
    const std::string text(value);
    const known_header* known = find_known_header(to_lower(name));
    const int result = known ? known->set(&msg, text.c_str())
                             : osip_message_set_header(&msg, std::string(name).c_str(), text.c_str());
    return result < 0 ? -1 : 0;
}

std::optional<std::string_view> body_of(const osip_message_t& msg) {
    const auto* body = first_item<osip_body_t>(msg.bodies);
    if (!body || !body->body) return std::nullopt;
    return std::string_view(body->body, body->length);
}

bool content_type_is(const osip_message_t& msg, std::string_view type, std::string_view subtype) {
    return msg.content_type && iequals(view_of(msg.content_type->type), type) &&
           iequals(view_of(msg.content_type->subtype), subtype);
}

std::optional<std::string_view> sdp_body_of(const osip_message_t& msg) {
    if (is_sdp(msg.content_type)) return body_of(msg);
    if (!msg.content_type || !iequals(view_of(msg.content_type->type), "multipart")) return std::nullopt;
    for (const osip_body_t& part : items<osip_body_t>(msg.bodies)) {
        if (is_sdp(part.content_type) && part.body) return std::string_view(part.body, part.length);
    }
    return std::nullopt;
}

bool content_is_encoded(const osip_message_t& msg) {
    for (const osip_content_encoding_t& encoding : items<osip_content_encoding_t>(msg.content_encodings)) {
        if (!iequals(trim(view_of(encoding.value)), "identity")) return true;
    }
    return false;
}

int set_body(osip_message_t& msg, std::string_view content_type, std::string_view bytes) {
    auto type = osip_new(osip_content_type_init);
    if (osip_content_type_parse(type.get(), std::string(content_type).c_str()) != 0) return -1;
    set_field(msg.content_type, std::move(type));

    // The new body comes first, since `bytes` may be a view of an old one.
    osip_message_set_body2(msg, bytes);
    while (osip_list_size(&msg.bodies) > 1) list_take<osip_body_t>(msg.bodies, 0);
    return 0;
}

}  // namespace qnz
