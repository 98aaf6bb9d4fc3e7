// References that do not own and cannot dangle: a weak_ref goes null when its target dies.
#pragma once

namespace qnz {

class ref_target;

// One link in a target's chain of references. Linking allocates nothing.
class ref_link {
public:
    ref_link() = default;
    explicit ref_link(ref_target* target) { attach(target); }
    ref_link(const ref_link& other) { attach(other.target_); }
    ref_link& operator=(const ref_link& other);
    ~ref_link() { detach(); }

    ref_target* target() const { return target_; }

private:
    friend class ref_target;
    void attach(ref_target* target);
    void detach();

    ref_target* target_ = nullptr;
    ref_link* next_ = nullptr;
};

// The base of everything that a weak_ref can point at. Such an object never moves.
class ref_target {
public:
    ref_target(const ref_target&) = delete;
    ref_target& operator=(const ref_target&) = delete;

    bool is_referenced() const { return refs_ != nullptr; }

protected:
    ref_target() = default;
    ~ref_target();

private:
    friend class ref_link;
    ref_link* refs_ = nullptr;
};

// Used like a plain pointer.
template <class T>
class weak_ref {
public:
    weak_ref() = default;
    weak_ref(T* target) : link_(target) {}

    T* get() const { return static_cast<T*>(link_.target()); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }

private:
    ref_link link_;
};

}  // namespace qnz
