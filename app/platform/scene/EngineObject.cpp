/*
 * Gives each engine object an index and a generation, so that a weak reference can be checked
 * without touching a destroyed object. Construction claims a slot, destruction retires its
 * generation, and a lookup compares the two. The table has no lock, so these must not overlap
 * across threads. Readable type names are also built and cached here.
 */
#include "platform/scene/EngineObject.h"

#include "platform/scene/Ref.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace refit {

namespace {
struct Slot {
    EngineObject* object = nullptr;
    std::uint32_t generation = 1;
};

struct HandleTable {
    std::vector<Slot> slots{1}; // slot 0 is the empty reference
    std::vector<std::uint32_t> free;
};

// Built on first use, so objects created during static initialisation find it ready.
HandleTable& table() {
    static HandleTable t;
    return t;
}
} // namespace

EngineObject::EngineObject() {
    auto& t = table();
    if (!t.free.empty()) {
        index_ = t.free.back();
        t.free.pop_back();
    } else {
        index_ = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    t.slots[index_].object = this;
    generation_ = t.slots[index_].generation;
}

// With slot 5 at generation 1, destruction leaves it at 2: the next object there gets (5, 2), and
// an old (5, 1) finds nothing. Derived destructors run earlier, while the handle still resolves.
EngineObject::~EngineObject() {
    auto& t = table();
    t.slots[index_].object = nullptr;
    ++t.slots[index_].generation;
    t.free.push_back(index_);
}

namespace detail {
EngineObject* lookupHandle(std::uint32_t index, std::uint32_t generation) {
    auto& t = table();
    if (index >= t.slots.size())
        return nullptr;
    const Slot& s = t.slots[index];
    return s.generation == generation ? s.object : nullptr;
}

// References to map values survive a rehash, so callers may keep the returned name.
const std::string& typeName(const std::type_info& type) {
    static std::unordered_map<const std::type_info*, std::string> names;
    auto it = names.find(&type);
    if (it == names.end()) {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> demangled(
            abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
        std::string name = status == 0 ? demangled.get() : type.name();
        // The longer prefix goes before "refit::"; otherwise "refit::test::Probe" would end as
        // "test::Probe".
        for (std::string_view noise : {"(anonymous namespace)::", "refit::test::", "refit::"})
            for (auto at = name.find(noise); at != std::string::npos; at = name.find(noise))
                name.erase(at, noise.size());
        it = names.emplace(&type, std::move(name)).first;
    }
    return it->second;
}

// The text lives in its own cache because a raw pointer to it is handed out.
const char* refTargetName(const std::type_info& type) {
    static std::unordered_map<const std::type_info*, std::string> names;
    auto it = names.find(&type);
    if (it == names.end())
        it = names.emplace(&type, "reference to " + typeName(type)).first;
    return it->second.c_str();
}
} // namespace detail

} // namespace refit
