/*
 * Turns authored listeners to and from plain values and fires a signal's two listener lists. Scene
 * data enters through setAuthored(), which resolves targets and checks operation names, and leaves
 * through authoredValue(). Listeners added in code sit in a separate shared block, where a
 * connection finds its entry by id. invokeAll() runs the authored list first, looking up the
 * operation by name and arguments at that moment, then the code list, and reports what a listener
 * throws so that the remaining ones still run.
 */
#include "platform/scene/Signal.h"

#include "platform/core/Errors.h"
#include "platform/scene/Component.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/World.h"

#include <fmt/format.h>

#include <algorithm>

namespace refit {

Value signalArgument(const Ref<SceneObject>& object) {
    return Value(object);
}

// The value comes from signalArgument() with the same type in Signal::invoke(), so there is no
// path to resolve and the context is null.
template <>
int signalArgumentBack<int>(const Value& v) {
    return ValueTraits<int>::fromValue(v, nullptr);
}
template <>
float signalArgumentBack<float>(const Value& v) {
    return ValueTraits<float>::fromValue(v, nullptr);
}
template <>
bool signalArgumentBack<bool>(const Value& v) {
    return ValueTraits<bool>::fromValue(v, nullptr);
}
template <>
Ref<SceneObject> signalArgumentBack<Ref<SceneObject>>(const Value& v) {
    return ValueTraits<Ref<SceneObject>>::fromValue(v, nullptr);
}

namespace {
// Gives an empty Value when the target is gone, or is neither a component nor a scene object.
Value targetValue(const Ref<EngineObject>& target) {
    EngineObject* t = target.get();
    if (!t)
        return {};
    if (auto* c = dynamic_cast<Component*>(t))
        return Value(Ref<Component>(c));
    if (auto* o = dynamic_cast<SceneObject*>(t))
        return Value(Ref<SceneObject>(o));
    return {};
}

// Serves only the label in error reports, for example "Door.open" for a scene object named Door.
std::string targetName(EngineObject& t) {
    if (auto* c = dynamic_cast<Component*>(&t))
        return c->typeName();
    if (auto* o = dynamic_cast<SceneObject*>(&t))
        return o->name();
    return "object";
}
} // namespace

Value SignalBase::authoredValue() const {
    ValueList list;
    for (auto& l : authored_) {
        // "arg" is written only when a fixed argument exists, because its absence means that the
        // signal passes on its own value.
        ValueMap m{{"target", targetValue(l.target)}, {"op", l.operation}};
        if (l.argument)
            m.emplace_back("arg", *l.argument);
        list.emplace_back(std::move(m));
    }
    return list;
}

// Replaces the authored list as a whole: entries collect in a local list that is moved in last, so
// a bad entry throws and leaves the previous listeners in place. An empty value clears the list.
void SignalBase::setAuthored(const Value& value, const ResolveContext* context) {
    std::vector<AuthoredListener> parsed;
    if (!value.isNone()) {
        auto* list = value.get<ValueList>();
        if (!list)
            throwConversion("a list of listeners {\"target\", \"op\", \"arg\"}", value);
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Value& entry = (*list)[i];
            try {
                auto* map = entry.get<ValueMap>();
                if (!map)
                    throwConversion("a listener {\"target\", \"op\", \"arg\"}", entry);
                // Refusing other keys makes a misspelt "args" an error instead of a listener that
                // silently loses its argument.
                for (auto& [k, v] : *map)
                    if (k != "target" && k != "op" && k != "arg")
                        throw ConversionError("unknown listener key \"" + k + "\"");
                const Value* target = entry.member("target");
                const Value* op = entry.member("op");
                if (!target || !op || !op->get<std::string>())
                    throw ConversionError("a listener needs \"target\" and \"op\"");
                AuthoredListener l;
                l.operation = *op->get<std::string>();
                // "Path#Type" names a component; a plain path names the object itself.
                bool component = target->kind() == ValueKind::Component ||
                                 (target->get<std::string>() &&
                                  target->get<std::string>()->find('#') != std::string::npos);
                const TypeInfo* type = nullptr;
                if (component) {
                    Ref<Component> c =
                        detail::componentFromValue(*target, typeid(Component), context);
                    l.target = Ref<EngineObject>(c.get());
                    type = c ? c->typeInfo() : nullptr;
                } else {
                    Ref<SceneObject> o = detail::objectFromValue(*target, context);
                    l.target = Ref<EngineObject>(o.get());
                    type = o ? o->typeInfo() : nullptr;
                }
                // The name is checked only when the target resolved and has type info. Whether the
                // arguments fit is decided in invokeAll(), when the operation is looked up with
                // them.
                if (type && !type->hasOperation(l.operation))
                    throw ConversionError("reference to nothing: " + type->name +
                                          " has no operation \"" + l.operation + "\"");
                if (const Value* arg = entry.member("arg"))
                    l.argument = *arg;
                parsed.push_back(std::move(l));
            } catch (const ConversionError& e) {
                detail::rethrowAtIndex(i, e);
            }
        }
    }
    authored_ = std::move(parsed);
}

SignalBase::SignalBase() : code_(std::make_shared<CodeListeners>()) {}

void SignalBase::CodeListeners::remove(int id) {
    std::erase_if(list, [id](auto& l) { return l.id == id; });
}

bool SignalBase::CodeListeners::contains(int id) const {
    return std::any_of(list.begin(), list.end(), [id](auto& l) { return l.id == id; });
}

// nextId is not reset, so the id held by an old connection cannot match a listener added later.
void SignalBase::removeAllListeners() {
    code_->list.clear();
}

// Entries whose target or owner is gone still count while they remain in the lists.
std::size_t SignalBase::listenerCount() const {
    return authored_.size() + code_->list.size();
}

// hasOwner is kept beside the reference because the reference to a destroyed owner reads as null,
// just like one that was never given.
int SignalBase::add(std::function<void(const Value*)> call, EngineObject* owner) {
    int id = code_->nextId++;
    code_->list.push_back({id, Ref<EngineObject>(owner), owner != nullptr, std::move(call)});
    return id;
}

void SignalBase::addCode(std::function<void(const Value*)> call, EngineObject* owner) {
    add(std::move(call), owner);
}

Connection SignalBase::connectCode(std::function<void(const Value*)> call, EngineObject* owner) {
    int id = add(std::move(call), owner);
    return Connection(code_, id);
}

void SignalBase::invokeAll(const Value* argument) {
    // Copies: a listener may rewire the signal it is called from.
    auto authored = authored_;
    for (auto& l : authored) {
        EngineObject* target = l.target.get();
        if (!target || target->isDestroying())
            continue;
        // Built before the call, since the handler below needs it even if the operation destroys
        // its target.
        std::string operation = targetName(*target) + "." + l.operation;
        try {
            // A fixed argument takes precedence over the signal's own; with neither, the lookup
            // runs on an empty list.
            std::vector<Value> args;
            if (l.argument)
                args.push_back(*l.argument);
            else if (argument)
                args.push_back(*argument);
            const TypeInfo* type = target->typeInfo();
            const OperationInfo* op = type ? type->findOperation(l.operation, args) : nullptr;
            // A signal carrying 3 first looks for an operation taking 3, then for one taking
            // nothing. A fixed argument gets no second try, so a mismatch there is reported.
            if (!op && !l.argument && argument) {
                // An operation without parameters may listen to a signal with an argument.
                args.clear();
                op = type ? type->findOperation(l.operation, args) : nullptr;
            }
            if (!op)
                throw EngineError(ErrorKind::InvalidOperation,
                                  fmt::format("no operation {} takes these arguments", operation));
            // A fixed argument may name an object or a component by path, resolved in the
            // target's own scene first.
            ResolveContext context;
            if (auto* c = dynamic_cast<Component*>(target))
                context = c->world().resolveContext(c->sceneObject().scene());
            else if (auto* o = dynamic_cast<SceneObject*>(target))
                context = o->world().resolveContext(o->scene());
            op->invoke(*target, args, &context);
        } catch (...) {
            reportError(operation, std::current_exception());
        }
    }
    // Copied after the authored listeners ran, so their changes to the code list count in this
    // round. Changes made by code listeners count from the next firing: one removed here by an
    // earlier listener is still called once more.
    auto code = code_->list;
    for (auto& l : code) {
        if (l.hasOwner && (!l.owner || l.owner->isDestroying()))
            continue;
        try {
            l.call(argument);
        } catch (...) {
            reportError("Signal listener", std::current_exception());
        }
    }
    // Prunes the live list, not the copy. An owner that is being destroyed but still reachable
    // keeps its entry, skipped, until a later firing.
    std::erase_if(code_->list, [](auto& l) { return l.hasOwner && !l.owner; });
}

} // namespace refit
