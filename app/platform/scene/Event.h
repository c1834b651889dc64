#pragma once
// An engine notification of Owner with listeners added in code only (scene loads, pauses,
// tracking callbacks). Only Owner fires it. A listener given an owner object is skipped, and
// dropped, once that object is destroyed, so a notification never reaches a destroyed
// component; one added through connect() ends with its connection.

#include "platform/core/Errors.h"
#include "platform/scene/Connection.h"
#include "platform/scene/Ref.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace refit {

template <class Owner, class... A>
class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Lasts as long as the event, or until owner, when given, is destroyed. name is what the
    // log calls the listener when it fails.
    void add(std::function<void(A...)> fn, EngineObject* owner = nullptr,
             std::string name = "Event listener") {
        insert(std::move(fn), owner, std::move(name));
    }
    // Lasts as long as the returned connection (and owner, when given).
    Connection connect(std::function<void(A...)> fn, EngineObject* owner = nullptr,
                       std::string name = "Event listener") {
        int id = insert(std::move(fn), owner, std::move(name));
        return Connection(listeners_, id);
    }
    std::size_t size() const { return listeners_->list.size(); }

private:
    friend Owner;
    void invoke(A... args) {
        auto& list = listeners_->list;
        std::erase_if(list, [](auto& l) { return l.hasOwner && !l.owner; });
        auto snapshot = list;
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

    struct Listener {
        int id;
        Ref<EngineObject> owner;
        bool hasOwner;
        std::function<void(A...)> fn;
        std::string name;
    };
    struct Listeners : detail::Subscriptions {
        std::vector<Listener> list;
        int nextId = 1;
        void remove(int id) override {
            std::erase_if(list, [id](auto& l) { return l.id == id; });
        }
        bool contains(int id) const override {
            return std::any_of(list.begin(), list.end(), [id](auto& l) { return l.id == id; });
        }
    };
    int insert(std::function<void(A...)> fn, EngineObject* owner, std::string name) {
        int id = listeners_->nextId++;
        listeners_->list.push_back(
            {id, Ref<EngineObject>(owner), owner != nullptr, std::move(fn), std::move(name)});
        return id;
    }

    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
};

} // namespace refit
