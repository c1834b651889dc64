#pragma once
// Signals: events with zero or one argument (a scene object, an int, a float, a bool) and an
// ordered list of listeners, fired only by the class that owns them. Listeners authored in scene
// data (a target, an operation name, an optional fixed argument) are kept apart from listeners
// added in code: removeAllListeners() leaves the authored ones, and the authored ones run first. A
// listener whose target is gone is skipped. Each listener runs inside the engine's error boundary.

#include "platform/scene/Connection.h"
#include "platform/scene/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace refit {

class EngineObject;
struct ResolveContext;
struct OperationInfo;

struct AuthoredListener {
    Ref<EngineObject> target; // a component, or a scene object for its own operations
    std::string operation;
    // Without a fixed argument, a signal with an argument hands its own value to the operation.
    std::optional<Value> argument;
};

class SignalBase {
public:
    SignalBase();
    // A signal belongs to its component: copies would share or lose listeners.
    SignalBase(const SignalBase&) = delete;
    SignalBase& operator=(const SignalBase&) = delete;

    const std::vector<AuthoredListener>& authored() const { return authored_; }
    void addAuthored(AuthoredListener listener) { authored_.push_back(std::move(listener)); }
    void clearAuthored() { authored_.clear(); }
    // Scene data form: a list of {"target": path, "op": name, "arg": value}.
    Value authoredValue() const;
    void setAuthored(const Value& value, const ResolveContext* context);

    // Removes every listener added in code (their connections end); the authored ones stay.
    void removeAllListeners();
    std::size_t listenerCount() const;

protected:
    void invokeAll(const Value* argument);
    void addCode(std::function<void(const Value*)> call, EngineObject* owner);
    Connection connectCode(std::function<void(const Value*)> call, EngineObject* owner);

private:
    struct CodeListener {
        int id;
        Ref<EngineObject> owner; // skipped once the owner is gone, when one was given
        bool hasOwner;
        std::function<void(const Value*)> call;
    };
    struct CodeListeners : detail::Subscriptions {
        std::vector<CodeListener> list;
        int nextId = 1;
        void remove(int id) override;
        bool contains(int id) const override;
    };
    int add(std::function<void(const Value*)> call, EngineObject* owner);

    std::vector<AuthoredListener> authored_;
    std::shared_ptr<CodeListeners> code_;
};

Value signalArgument(const Ref<SceneObject>& object);
template <class A>
Value signalArgument(const A& a) {
    return Value(a);
}
template <class A>
A signalArgumentBack(const Value& v);

// A signal of Owner, with no argument or one. Only Owner fires it; anyone subscribes:
//
//     class Button : public Selectable { ... Signal<Button> onClick; };
//     button.onClick.addListener([] { ... }, this);           // ends when this is destroyed
//     connection_ = button.onClick.connect([] { ... });       // ends with connection_
template <class Owner, class... A>
class Signal;

template <class Owner>
class Signal<Owner> : public SignalBase {
public:
    Signal() = default;
    // Lasts as long as the signal, or until owner (a component or object), when given, is
    // destroyed.
    void addListener(std::function<void()> fn, EngineObject* owner = nullptr) {
        addCode([fn = std::move(fn)](const Value*) { fn(); }, owner);
    }
    // Lasts as long as the returned connection (and owner, when given).
    Connection connect(std::function<void()> fn, EngineObject* owner = nullptr) {
        return connectCode([fn = std::move(fn)](const Value*) { fn(); }, owner);
    }

private:
    friend Owner;
    void invoke() { invokeAll(nullptr); }
};

template <class Owner, class A>
class Signal<Owner, A> : public SignalBase {
    static_assert(std::is_same_v<A, int> || std::is_same_v<A, float> || std::is_same_v<A, bool> ||
                      std::is_same_v<A, Ref<SceneObject>>,
                  "a signal carries a scene object, an int, a float or a bool");

public:
    Signal() = default;
    // Lasts as long as the signal, or until owner (a component or object), when given, is
    // destroyed.
    void addListener(std::function<void(A)> fn, EngineObject* owner = nullptr) {
        addCode([fn = std::move(fn)](const Value* v) { fn(signalArgumentBack<A>(*v)); }, owner);
    }
    // Lasts as long as the returned connection (and owner, when given).
    Connection connect(std::function<void(A)> fn, EngineObject* owner = nullptr) {
        return connectCode([fn = std::move(fn)](const Value* v) { fn(signalArgumentBack<A>(*v)); },
                           owner);
    }

private:
    friend Owner;
    void invoke(A a) {
        Value v = signalArgument(a);
        invokeAll(&v);
    }
};

} // namespace refit
