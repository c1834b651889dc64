#pragma once
// Weak references to engine objects: an index and a generation into one process-wide table.
// A reference counts as empty once its target is destroyed; dereferencing an empty reference
// raises a NullReference engine error.

#include "platform/core/Errors.h"

#include <compare>
#include <string>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace refit {

class EngineObject;

namespace detail {
EngineObject* lookupHandle(std::uint32_t index, std::uint32_t generation);
const char* refTargetName(const std::type_info& type);
// The type's name without the namespace ("GlRenderer").
const std::string& typeName(const std::type_info& type);
} // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { assign(target); }
    Ref(T& target) { assign(&target); }
    template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Ref(const Ref<U>& other) {
        assign(other.get());
    }

    // The target, or nullptr when empty or destroyed.
    T* get() const {
        if (index_ == 0)
            return nullptr;
        return static_cast<T*>(detail::lookupHandle(index_, generation_));
    }
    explicit operator bool() const {
        return index_ != 0 && detail::lookupHandle(index_, generation_) != nullptr;
    }

    // Checked access: throws a NullReference error when empty.
    T& operator*() const { return checked(); }
    T* operator->() const { return &checked(); }
    T& checked() const {
        T* p = get();
        if (!p)
            throwNullReference(detail::refTargetName(typeid(T)));
        return *p;
    }

    // The same target seen as another type; empty if the target is not a U.
    template <class U>
    Ref<U> as() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

    void reset() { index_ = generation_ = 0; }
    std::uint32_t index() const { return index_; }
    std::uint32_t generation() const { return generation_; }

    template <class U>
    bool operator==(const Ref<U>& other) const {
        return index_ == other.index() && generation_ == other.generation();
    }
    bool operator==(std::nullptr_t) const { return !static_cast<bool>(*this); }

private:
    template <class U>
    friend class Ref;
    void assign(T* target);
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

} // namespace refit

#include "platform/scene/EngineObject.h"

namespace refit {
template <class T>
void Ref<T>::assign(T* target) {
    if (!target) {
        index_ = generation_ = 0;
        return;
    }
    const EngineObject* o = target;
    index_ = o->handleIndex();
    generation_ = o->handleGeneration();
}
} // namespace refit
