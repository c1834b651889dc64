#pragma once
// Signals: events with zero or one argument (a scene object, an int, a float, a bool) and an
// ordered list of listeners. Listeners authored in scene data (a target, an operation name, an
// optional fixed argument) are kept apart from listeners added in code: removeAllListeners()
// leaves the authored ones, and the authored ones run first. A listener whose target is gone is
// skipped. Each listener runs inside the engine's error boundary.

#include "platform/scene/Value.h"

#include <functional>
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
    using ListenerId = int;

    const std::vector<AuthoredListener>& authored() const { return authored_; }
    void addAuthored(AuthoredListener listener) { authored_.push_back(std::move(listener)); }
    void clearAuthored() { authored_.clear(); }
    // Scene data form: a list of {"target": path, "op": name, "arg": value}.
    Value authoredValue() const;
    void setAuthored(const Value& value, const ResolveContext* context);

    // Removes every listener added in code; the authored ones stay.
    void removeAllListeners() { code_.clear(); }
    void removeListener(ListenerId id);
    std::size_t listenerCount() const { return authored_.size() + code_.size(); }

protected:
    struct CodeListener {
        ListenerId id;
        Ref<EngineObject> owner; // skipped once the owner is gone, when one was given
        bool hasOwner;
        std::function<void(const Value*)> call;
    };
    void invokeAll(const Value* argument, const char* typeName);
    ListenerId addCode(std::function<void(const Value*)> call, EngineObject* owner);

    std::vector<AuthoredListener> authored_;
    std::vector<CodeListener> code_;
    ListenerId nextId_ = 1;
};

template <class... A>
class Signal;

template <>
class Signal<> : public SignalBase {
public:
    // owner, when given, is a component or object whose destruction ends the subscription.
    ListenerId addListener(std::function<void()> fn, EngineObject* owner = nullptr) {
        return addCode([fn = std::move(fn)](const Value*) { fn(); }, owner);
    }
    void invoke() { invokeAll(nullptr, "Signal"); }
};

Value signalArgument(const Ref<SceneObject>& object);
template <class A>
Value signalArgument(const A& a) {
    return Value(a);
}
template <class A>
A signalArgumentBack(const Value& v);

template <class A>
class Signal<A> : public SignalBase {
    static_assert(std::is_same_v<A, int> || std::is_same_v<A, float> || std::is_same_v<A, bool> ||
                      std::is_same_v<A, Ref<SceneObject>>,
                  "a signal carries a scene object, an int, a float or a bool");

public:
    ListenerId addListener(std::function<void(A)> fn, EngineObject* owner = nullptr) {
        return addCode([fn = std::move(fn)](const Value* v) { fn(signalArgumentBack<A>(*v)); },
                       owner);
    }
    void invoke(A a) {
        Value v = signalArgument(a);
        invokeAll(&v, "Signal");
    }
};

} // namespace refit
