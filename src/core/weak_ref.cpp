#include "core/weak_ref.h"

namespace qnz {

ref_link& ref_link::operator=(const ref_link& other) {
    if (this != &other) {
        detach();
        attach(other.target_);
    }
    return *this;
}

void ref_link::attach(ref_target* target) {
    if (!target) return;
    target_ = target;
    next_ = target->refs_;
    target->refs_ = this;
}

void ref_link::detach() {
    if (!target_) return;
    ref_link** slot = &target_->refs_;
    while (*slot != this) slot = &(*slot)->next_;
    *slot = next_;
    target_ = nullptr;
}

ref_target::~ref_target() {
    for (ref_link* link = refs_; link; link = link->next_) link->target_ = nullptr;
}

}  // namespace qnz
