#include "osipparser2/handles.h"

#include <cstdarg>

#include "core/log.h"

namespace qnz {
namespace {

void ignore_trace(const char*, int, osip_trace_level_t, const char*, va_list) {}

template <class T>
osip_ptr<T> clone_with(int (*copy)(const T*, T**), const T* source) {
    T* result = nullptr;
    if (!source || copy(source, &result) != 0) return nullptr;
    return osip_ptr<T>(result);
}

template <class T>
osip_ptr<T> parse_with(int (*init)(T**), int (*parse)(T*, const char*), std::string_view text) {
    auto object = osip_new(init);
    if (text.empty() || parse(object.get(), std::string(text).c_str()) != 0) return nullptr;
    return object;
}

}  // namespace

void osip_library_ready() {
    [[maybe_unused]] static const int ready = [] {
        // Left alone, the library reports every header that it dislikes on standard output.
        osip_trace_initialize_func(TRACE_LEVEL0, ignore_trace);
        return parser_init();
    }();
}

void osip_out_of_memory() {
    LOG("out of memory");
    fatal_exit();
}

char* osip_copy(std::string_view text) {
    auto* copy = static_cast<char*>(osip_malloc(text.size() + 1));
    if (!copy) osip_out_of_memory();
    copy[text.copy(copy, text.size())] = '\0';
    return copy;
}

void set_field(char*& field, std::string_view text) {
    set_field(field, osip_ptr<char>(osip_copy(text)));
}

message_ptr new_message() {
    return osip_new(osip_message_init);
}

uri_ptr parse_uri(std::string_view text) {
    return parse_with(osip_uri_init, osip_uri_parse, text);
}

from_ptr parse_name_addr(std::string_view text) {
    return parse_with(osip_from_init, osip_from_parse, text);
}

message_ptr clone(const osip_message_t* msg) {
    auto copy = clone_with(osip_message_clone, msg);
    if (!copy) return nullptr;
    set_field(copy->message, osip_ptr<char>());
    osip_message_force_update(copy.get());
    return copy;
}

uri_ptr clone(const osip_uri_t* uri) {
    return clone_with(osip_uri_clone, uri);
}

from_ptr clone(const osip_from_t* address) {
    return clone_with(osip_from_clone, address);
}

via_ptr clone(const osip_via_t* via) {
    return clone_with(osip_via_clone, via);
}

call_id_ptr clone(const osip_call_id_t* call_id) {
    return clone_with(osip_call_id_clone, call_id);
}

cseq_ptr clone(const osip_cseq_t* cseq) {
    return clone_with(osip_cseq_clone, cseq);
}

authorization_ptr clone(const osip_authorization_t* credentials) {
    return clone_with(osip_authorization_clone, credentials);
}

challenge_ptr clone(const osip_www_authenticate_t* challenge) {
    return clone_with(osip_www_authenticate_clone, challenge);
}

}  // namespace qnz
