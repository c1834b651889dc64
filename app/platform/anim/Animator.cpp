/*
 * Runs a controller's layered state machines and writes the resulting values into reflected
 * fields. For each layer in turn, update advances the state's time, finishes or starts a
 * transition, then samples the curves and writes them through cached bindings. Later layers write
 * after earlier ones, so they win on a field that both animate. Parameter setters only store
 * values, which transitions read at the next update. Without a controller update does nothing, and
 * setting one restarts the layers but keeps the parameters.
 */
#include "platform/anim/Animator.h"

#include "platform/anim/AnimatorSystem.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace refit {

void Animator::bind(TypeBuilder<Animator>& t) {
    t.field("speed", &Animator::speed)
        .field("controller", &Animator::controller, &Animator::setController)
        .op("SetBool", &Animator::SetBool)
        .op("GetBool", &Animator::GetBool)
        .op("SetTrigger", &Animator::SetTrigger)
        .op("ResetTrigger", &Animator::ResetTrigger)
        .op("GetTrigger", &Animator::GetTrigger)
        .op("SetFloat", &Animator::SetFloat)
        .op("GetFloat", &Animator::GetFloat)
        .op("Play", &Animator::playDefault)
        .op("Play", &Animator::Play);
}

void Animator::SetBool(const std::string& name, bool value) {
    bools_[name] = value;
}

bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

// A set trigger is a name in the list, held once however often it is set. It stays until a
// transition that tests it starts or ResetTrigger removes it.
void Animator::SetTrigger(const std::string& name) {
    if (std::find(triggers_.begin(), triggers_.end(), name) == triggers_.end())
        triggers_.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) {
    std::erase(triggers_, name);
}

bool Animator::GetTrigger(const std::string& name) const {
    return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

bool Animator::consumeTrigger(std::string_view name) {
    auto it = std::find(triggers_.begin(), triggers_.end(), name);
    if (it == triggers_.end())
        return false;
    triggers_.erase(it);
    return true;
}

void Animator::SetFloat(const std::string& name, float value) {
    floats_[name] = value;
}

float Animator::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

// Creates missing layers on demand. Growing the vector can move its elements, so a reference from
// an earlier call must not be kept across a call with a higher index.
Animator::LayerState& Animator::layerSlot(std::size_t index) {
    if (layers_.size() <= index)
        layers_.resize(index + 1);
    return layers_[index];
}

// Jumps to a state at a normalised time; the fields change only at the next update. A negative
// layer is ignored. Without a controller the names cannot be checked and the request is just
// stored, and a later setController discards it.
void Animator::Play(const std::string& state, int layer, float normalizedTime) {
    if (layer < 0)
        return;
    auto index = static_cast<std::size_t>(layer);
    if (controller_) {
        if (index >= controller_->layers.size()) {
            logWarning("Animator.Play(): {}: the controller has no layer {}",
                       objectPath(sceneObject()), layer);
            return;
        }
        if (!controller_->layers[index].findState(state)) {
            logWarning("Animator.Play(): {}: no state \"{}\" on layer {}",
                       objectPath(sceneObject()), state, layer);
            return;
        }
    }
    LayerState& s = layerSlot(index);
    // Starting from a fresh state drops any running transition, which would otherwise go on and
    // replace the state just requested.
    s = LayerState{};
    s.state = state;
    s.normalizedTime = normalizedTime;
}

// An unknown layer yields a static empty string, so the returned reference is valid in that case
// too.
const std::string& Animator::currentState(int layer) const {
    static const std::string none;
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size())
        return none;
    return layers_[static_cast<std::size_t>(layer)].state;
}

float Animator::normalizedTime(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size())
        return 0;
    return layers_[static_cast<std::size_t>(layer)].normalizedTime;
}

const std::string& Animator::nextState(int layer) const {
    static const std::string none;
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size())
        return none;
    return layers_[static_cast<std::size_t>(layer)].next;
}

void Animator::setController(std::shared_ptr<AnimatorController> controller) {
    controller_ = std::move(controller);
    // Bindings are keyed by the addresses of curves, which belong to the controller's clips, so
    // they must not outlive a change of controller.
    bindings_.clear();
    layers_.clear();
    if (!controller_)
        return;
    for (auto& p : controller_->parameters) {
        // Defaults fill only the gaps: a value set before the controller came, or left from an
        // earlier one, is kept.
        if (p.type == AnimatorParameterType::Bool && !bools_.contains(p.name))
            bools_[p.name] = p.defaultBool;
        else if (p.type == AnimatorParameterType::Float && !floats_.contains(p.name))
            floats_[p.name] = p.defaultFloat;
    }
    for (std::size_t i = 0; i < controller_->layers.size(); ++i)
        layerSlot(i).state = controller_->layers[i].defaultState;
}

void Animator::onEnabled() {
    world().system<AnimatorSystem>().add(*this);
    registered_ = true;
}

void Animator::onDisabled() {
    if (!registered_)
        return;
    // Cleared first, so a second disable does nothing. The system may be absent by now, hence
    // findSystem and the null check.
    registered_ = false;
    if (auto* system = world().findSystem<AnimatorSystem>())
        system->remove(*this);
}

void Animator::update(float dt) {
    if (!controller_)
        return;
    for (std::size_t i = 0; i < controller_->layers.size(); ++i)
        updateLayer(i, dt);
}

// Every condition must hold, and a transition without conditions passes at once. Parameters that
// were never set read as false or 0.
bool Animator::conditionsHold(const AnimatorTransition& transition) const {
    for (auto& c : transition.conditions) {
        const AnimatorParameter* p = controller_->findParameter(c.parameter);
        switch (c.mode) {
        case AnimatorConditionMode::If:
            // Only a parameter that the controller declares as a trigger is looked up among the
            // triggers; others are read as bools.
            if (p && p->type == AnimatorParameterType::Trigger ? !GetTrigger(c.parameter)
                                                               : !GetBool(c.parameter))
                return false;
            break;
        case AnimatorConditionMode::IfNot:
            if (GetBool(c.parameter))
                return false;
            break;
        case AnimatorConditionMode::Greater:
            // Written negated so that a value that is not a number fails the condition.
            if (!(GetFloat(c.parameter) > c.threshold))
                return false;
            break;
        case AnimatorConditionMode::Less:
            if (!(GetFloat(c.parameter) < c.threshold))
                return false;
            break;
        }
    }
    return true;
}

// Uses up the triggers that the transition tested, so one SetTrigger starts one transition. Layers
// update in order, so when two wait for the same trigger, the earlier layer gets it.
void Animator::startTransition(LayerState& layer, const AnimatorTransition& transition) {
    for (auto& c : transition.conditions) {
        const AnimatorParameter* p = controller_->findParameter(c.parameter);
        if (p && p->type == AnimatorParameterType::Trigger)
            consumeTrigger(c.parameter);
    }
    // Without a duration there is nothing to blend: the layer is in the new state at once, and
    // this same update already writes its pose.
    if (transition.duration <= 0) {
        layer = LayerState{};
        layer.state = transition.to;
        layer.normalizedTime = transition.offset;
        return;
    }
    layer.next = transition.to;
    layer.nextNormalizedTime = transition.offset;
    layer.transitionElapsed = 0;
    layer.transitionDuration = transition.duration;
}

void Animator::updateLayer(std::size_t index, float dt) {
    const AnimatorLayer& l = controller_->layers[index];
    LayerState& s = layerSlot(index);
    // A layer whose state this controller does not know starts over in its default state.
    if (!l.findState(s.state)) {
        s = LayerState{};
        s.state = l.defaultState;
    }
    // Times are normalised, so a step is divided by the clip length: 0.1 s at animator speed 2 in
    // a 4 s clip of state speed 1 adds 0.05. At speed 0 the time stands still, but transitions are
    // still tested and the pose is still written.
    float scaled = dt * speed;
    auto advance = [scaled](const AnimatorState& state, float& normalized) {
        if (state.clip.length > 0)
            normalized += scaled * state.speed / state.clip.length;
        else if (scaled * state.speed != 0)
            normalized = std::max(normalized, 1.0f); // a still pose is over at once
    };

    advance(*l.findState(s.state), s.normalizedTime);
    if (!s.next.empty()) {
        const AnimatorState* next = l.findState(s.next);
        advance(*next, s.nextNormalizedTime);
        // The absolute value lets a blend finish under a negative speed too.
        s.transitionElapsed += std::fabs(scaled);
        if (s.transitionElapsed >= s.transitionDuration) {
            // Both values live in the slot that is reset next, so they are taken out first.
            std::string to = s.next;
            float nt = s.nextNormalizedTime;
            s = LayerState{};
            s.state = std::move(to);
            s.normalizedTime = nt;
        }
    }
    // A running blend is not interrupted, since no transition is tested until it ends. One that
    // ended just above can be followed by a new one in the same update.
    if (s.next.empty()) {
        // Transitions from any state come first, then those of the current state, in file order.
        for (int pass = 0; pass < 2; ++pass) {
            bool taken = false;
            for (auto& t : l.transitions) {
                bool fromAny = t.from.empty();
                if (fromAny != (pass == 0))
                    continue;
                if (!fromAny && t.from != s.state)
                    continue;
                // Without this test, an any-state transition whose conditions stay true would
                // restart its own target at every update.
                if (fromAny && t.to == s.state && !t.canTransitionToSelf)
                    continue;
                // The normalised time is not wrapped for loops, so an exit time of 0.9 also passes
                // at 1.2, in the second round.
                if (t.exitTime && s.normalizedTime < *t.exitTime)
                    continue;
                if (!conditionsHold(t))
                    continue;
                startTransition(s, t);
                taken = true;
                break;
            }
            if (taken)
                break;
        }
    }
    // Looked up again, because the steps above may have changed the state or started a transition.
    const AnimatorState* current = l.findState(s.state);
    const AnimatorState* next = s.next.empty() ? nullptr : l.findState(s.next);
    // The weight is the next state's share: 0.1 s into a 0.4 s blend gives 0.25. A transition
    // started in this update has weight 0.
    float weight =
        next && s.transitionDuration > 0 ? s.transitionElapsed / s.transitionDuration : 0.0f;
    apply(*current, s.normalizedTime, next, s.nextNormalizedTime, std::clamp(weight, 0.0f, 1.0f));
}

// Resolves a curve's path, component and field to an object and a setter, and caches the result
// under the curve's address. A failed lookup is tried again at each write, so a target that
// appears later is picked up, but the warning is logged once per binding.
Animator::Binding& Animator::bind(const AnimationCurve& curve) {
    Binding& b = bindings_[&curve];
    // The reference empties when its target is destroyed, which sends the curve through the lookup
    // again.
    if (b.target && b.field)
        return b;
    b.field = nullptr;
    b.target.reset();
    auto report = [&](const std::string& why) {
        if (!b.reported)
            logWarning("Animator.update(): {}: cannot animate \"{}#{}.{}\": {}",
                       objectPath(sceneObject()), curve.path, curve.component, curve.field, why);
        b.reported = true;
    };
    SceneObject* object = curve.path.empty() ? &sceneObject() : sceneObject().find(curve.path);
    if (!object) {
        report("no such object");
        return b;
    }
    Reflected* target = object;
    EngineObject* engineTarget = object;
    const TypeInfo* type = &TypeRegistry::instance().get<SceneObject>();
    // An empty component and "SceneObject" both mean the object itself.
    if (!curve.component.empty() && curve.component != "SceneObject") {
        const TypeInfo* wanted = TypeRegistry::instance().find(curve.component);
        Component* c = wanted ? object->getComponent(*wanted) : nullptr;
        if (!c) {
            report("no such component");
            return b;
        }
        target = c;
        engineTarget = c;
        // The component's own type comes first, with the type named by the curve as the fallback.
        type = c->typeInfo() ? c->typeInfo() : wanted;
    }
    (void)target;
    const FieldInfo* field = type->findField(curve.field);
    if (!field || !field->set) {
        report("no such settable field");
        return b;
    }
    b.target = Ref<EngineObject>(engineTarget);
    b.field = field;
    return b;
}

// Writes the current state's curves, then those that only the next state has. A curve found in
// both is blended by weight; one found in a single state is written in full, whatever the weight.
void Animator::apply(const AnimatorState& state, float normalizedTime, const AnimatorState* next,
                     float nextNormalizedTime, float weight) {
    // Curves of two clips match by the field they drive, since they are separate objects with
    // different addresses.
    auto same = [](const AnimationCurve& a, const AnimationCurve& b) {
        return a.path == b.path && a.component == b.component && a.field == b.field;
    };
    auto write = [&](const AnimationCurve& curve, const std::vector<float>& numbers) {
        Binding& b = bind(curve);
        EngineObject* target = b.target.get();
        if (!target || !b.field)
            return;
        b.field->set(*target, curve.toValue(numbers), nullptr);
    };
    float time = state.clip.clipTime(normalizedTime);
    for (auto& curve : state.clip.curves) {
        std::vector<float> value = curve.sample(time);
        if (next) {
            auto match = std::find_if(next->clip.curves.begin(), next->clip.curves.end(),
                                      [&](const AnimationCurve& c) { return same(c, curve); });
            if (match != next->clip.curves.end()) {
                std::vector<float> to = match->sample(next->clip.clipTime(nextNormalizedTime));
                // From 2 to 6 at weight 0.25 gives 3. Each number is blended by itself; a bool
                // going from 0 to 1 switches at weight 0.5, through the threshold in toValue.
                for (std::size_t i = 0; i < value.size() && i < to.size(); ++i)
                    value[i] += (to[i] - value[i]) * weight;
            }
        }
        write(curve, value);
    }
    if (!next)
        return;
    float nextTime = next->clip.clipTime(nextNormalizedTime);
    for (auto& curve : next->clip.curves) {
        bool shared = std::any_of(state.clip.curves.begin(), state.clip.curves.end(),
                                  [&](const AnimationCurve& c) { return same(c, curve); });
        // Shared curves were blended above, and writing them again here would replace the blend
        // with the next state's full value.
        if (!shared)
            write(curve, curve.sample(nextTime));
    }
}

} // namespace refit
