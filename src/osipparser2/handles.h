// Owning handles for the parser library's objects, and typed access to its lists. This is the only file
// that includes the library's headers. Every clone() and to_text() takes null and gives null or "" for it.
#pragma once

#include <osipparser2/osip_parser.h>
#include <osipparser2/sdp_message.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace qnz {

struct osip_deleter {
    void operator()(char* text) const { osip_free(text); }
    void operator()(osip_message_t* msg) const { osip_message_free(msg); }
    void operator()(osip_uri_t* uri) const { osip_uri_free(uri); }
    void operator()(osip_uri_param_t* param) const { osip_uri_param_free(param); }
    void operator()(osip_from_t* address) const { osip_from_free(address); }
    void operator()(osip_via_t* via) const { osip_via_free(via); }
    void operator()(osip_call_id_t* call_id) const { osip_call_id_free(call_id); }
    void operator()(osip_cseq_t* cseq) const { osip_cseq_free(cseq); }
    void operator()(osip_authorization_t* credentials) const { osip_authorization_free(credentials); }
    void operator()(osip_www_authenticate_t* challenge) const { osip_www_authenticate_free(challenge); }
    void operator()(osip_header_t* header) const { osip_header_free(header); }
    void operator()(osip_content_type_t* type) const { osip_content_type_free(type); }
    void operator()(osip_body_t* body) const { osip_body_free(body); }
    void operator()(sdp_message_t* sdp) const { sdp_message_free(sdp); }
    void operator()(sdp_media_t* media) const { sdp_media_free(media); }
    void operator()(sdp_connection_t* connection) const { sdp_connection_free(connection); }
    void operator()(sdp_key_t* key) const { sdp_key_free(key); }
    void operator()(sdp_attribute_t* attribute) const { sdp_attribute_free(attribute); }
};

template <class T>
using osip_ptr = std::unique_ptr<T, osip_deleter>;

using message_ptr = osip_ptr<osip_message_t>;
using uri_ptr = osip_ptr<osip_uri_t>;
using from_ptr = osip_ptr<osip_from_t>;  // From, To, Contact, Route and Record-Route
using via_ptr = osip_ptr<osip_via_t>;
using call_id_ptr = osip_ptr<osip_call_id_t>;
using cseq_ptr = osip_ptr<osip_cseq_t>;
using authorization_ptr = osip_ptr<osip_authorization_t>;  // also Proxy-Authorization
using challenge_ptr = osip_ptr<osip_www_authenticate_t>;   // also Proxy-Authenticate
using sdp_ptr = osip_ptr<sdp_message_t>;

// An empty object from its init function, never null: osip_new(osip_authorization_init).
template <class T>
osip_ptr<T> osip_new(int (*init)(T**));

message_ptr new_message();

// Null when the text is malformed.
uri_ptr parse_uri(std::string_view text);
from_ptr parse_name_addr(std::string_view text);

message_ptr clone(const osip_message_t* msg);  // without the cached text, so it may be edited freely
uri_ptr clone(const osip_uri_t* uri);
from_ptr clone(const osip_from_t* address);
via_ptr clone(const osip_via_t* via);
call_id_ptr clone(const osip_call_id_t* call_id);
cseq_ptr clone(const osip_cseq_t* cseq);
authorization_ptr clone(const osip_authorization_t* credentials);
challenge_ptr clone(const osip_www_authenticate_t* challenge);

// Empty for an object too incomplete to be written. Use these rather than the library's writers, which
// know nothing of osip_pound_as_alphanum.
std::string to_text(const osip_uri_t* uri);
std::string to_text(const osip_from_t* address);
std::string to_text(const osip_via_t* via);
std::string to_text(const osip_call_id_t* call_id);
std::string to_text(const osip_cseq_t* cseq);
std::string to_text(const osip_authorization_t* credentials);
std::string to_text(const osip_www_authenticate_t* challenge);
std::string to_text(const osip_content_type_t* type);

// A terminated copy for the library to own.
char* osip_copy(std::string_view text);

// Replace a field of a library object and free what it held, which the library's own setters do not.
void set_field(char*& field, std::string_view text);
template <class T>
void set_field(T*& field, osip_ptr<T> value) {
    const osip_ptr<T> old(field);
    field = value.release();
}

// The elements of a library list: for (const osip_via_t& via : items<osip_via_t>(msg.vias)).
template <class T>
class items {
public:
    struct iterator {
        using iterator_category = std::forward_iterator_tag;
        using difference_type = std::ptrdiff_t;
        using value_type = T;
        using pointer = T*;
        using reference = T&;

        T& operator*() const { return *static_cast<T*>(node->element); }
        T* operator->() const { return &**this; }
        iterator& operator++() {
            node = node->next;
            return *this;
        }
        iterator operator++(int) {
            const iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator&) const = default;

        decltype(osip_list_t::node) node = nullptr;
    };

    explicit items(const osip_list_t& list) : list_(&list) {}

    iterator begin() const { return {empty() ? nullptr : list_->node}; }
    iterator end() const { return {}; }
    int size() const { return list_->nb_elt; }
    bool empty() const { return size() <= 0; }

private:
    const osip_list_t* list_;
};

// Null when the list is too short.
template <class T>
T* item_at(const osip_list_t& list, int pos) {
    return static_cast<T*>(osip_list_get(&list, pos));
}
template <class T>
T* first_item(const osip_list_t& list) {
    return item_at<T>(list, 0);
}

// A null element is ignored.
template <class T>
void list_append(osip_list_t& list, osip_ptr<T> element) {
    if (element) osip_list_add(&list, element.release(), -1);
}
template <class T>
void list_prepend(osip_list_t& list, osip_ptr<T> element) {
    if (element) osip_list_add(&list, element.release(), 0);
}

// Takes an element out of the list; null when the list is too short.
template <class T>
osip_ptr<T> list_take(osip_list_t& list, int pos) {
    osip_ptr<T> element(item_at<T>(list, pos));
    if (element) osip_list_remove(&list, pos);
    return element;
}

template <class T>
void list_clear(osip_list_t& list) {
    while (list_take<T>(list, 0)) {
    }
}

template <class T>
void list_append_clones(osip_list_t& list, const osip_list_t& source) {
    for (const T& element : items<T>(source)) list_append(list, clone(&element));
}

// Sets the library up on first use. Whatever makes one of its objects here calls this.
void osip_library_ready();

[[noreturn]] void osip_out_of_memory();

template <class T>
osip_ptr<T> osip_new(int (*init)(T**)) {
    osip_library_ready();
    T* object = nullptr;
    if (init(&object) != 0) osip_out_of_memory();
    return osip_ptr<T>(object);
}

}  // namespace qnz
