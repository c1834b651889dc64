#pragma once
// The base of scene objects and components: a slot in the handle table that weak references
// point at, and the type information that reflection gives it.

#include <cstdint>

namespace refit {

class TypeInfo;

// Anything described by the reflection registry: components, scene objects, settings records.
class Reflected {
public:
    virtual ~Reflected() = default;
    const TypeInfo* typeInfo() const { return type_; }
    void setTypeInfo(const TypeInfo* type) { type_ = type; }

private:
    const TypeInfo* type_ = nullptr;
};

class EngineObject : public Reflected {
public:
    EngineObject();
    ~EngineObject() override;
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;

    std::uint32_t handleIndex() const { return index_; }
    std::uint32_t handleGeneration() const { return generation_; }

    // True from the call to destroy on: lookups skip the object, its hooks still run at the end
    // of the frame.
    bool isDestroying() const { return destroying_; }

protected:
    friend class World;
    friend struct WorldAccess;
    void markDestroying() { destroying_ = true; }

private:
    std::uint32_t index_;
    std::uint32_t generation_;
    bool destroying_ = false;
};

} // namespace refit
