// The header that every long-lived record starts with: its type name and its owner.
#pragma once

#include <string_view>

#include "core/weak_ref.h"

namespace qnz {

// A record derives from this and declares `static constexpr std::string_view type_name`.
struct obj_header : ref_target {
    obj_header(std::string_view type, obj_header* owner) : name(type), parent(owner) {}

    const std::string_view name;
    obj_header* const parent;
};

// The object itself or its nearest owner whose type name matches, ignoring case.
obj_header* obj_find_parent(obj_header* obj, std::string_view name);

template <class T>
T* obj_find_parent(obj_header* obj) {
    return static_cast<T*>(obj_find_parent(obj, T::type_name));
}

}  // namespace qnz
