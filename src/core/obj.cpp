#include "core/obj.h"

#include "core/text.h"

namespace qnz {

obj_header* obj_find_parent(obj_header* obj, std::string_view name) {
    while (obj && !iequals(obj->name, name)) obj = obj->parent;
    return obj;
}

}  // namespace qnz
