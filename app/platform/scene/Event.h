#pragma once
// An engine notification with listeners added in code only (scene loads, pauses, tracking
// callbacks). A listener given an owner is skipped, and dropped, once the owner is destroyed,
// so a notification never reaches a destroyed component.

#include "platform/core/Errors.h"
#include "platform/scene/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace refit {

template <class... A>
class Event {
public:
    using ListenerId = int;

    ListenerId add(std::function<void(A...)> fn, EngineObject* owner = nullptr,
                   std::string name = "Event listener") {
        listeners_.push_back(
            {nextId_, Ref<EngineObject>(owner), owner != nullptr, std::move(fn), std::move(name)});
        return nextId_++;
    }
    void remove(ListenerId id) {
        std::erase_if(listeners_, [id](auto& l) { return l.id == id; });
    }
    void clear() { listeners_.clear(); }
    std::size_t size() const { return listeners_.size(); }

    void invoke(A... args) {
        std::erase_if(listeners_, [](auto& l) { return l.hasOwner && !l.owner; });
        auto snapshot = listeners_;
        for (auto& l : snapshot) {
            if (l.hasOwner && (!l.owner || l.owner->isDestroying()))
                continue;
            try {
                l.fn(args...);
            } catch (...) {
                reportError(l.name, std::current_exception());
            }
        }
    }

private:
    struct Listener {
        ListenerId id;
        Ref<EngineObject> owner;
        bool hasOwner;
        std::function<void(A...)> fn;
        std::string name;
    };
    std::vector<Listener> listeners_;
    ListenerId nextId_ = 1;
};

} // namespace refit
