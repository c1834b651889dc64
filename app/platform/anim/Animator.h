#pragma once
// The animator: named bool, trigger and float parameters that scene components set, a current
// state per layer, and a playback speed. With a controller (AnimatorController) it runs the
// controller's state machines each frame in the world's animate phase: it takes the transitions
// whose conditions hold (consuming their triggers), advances the states' clips and writes the
// animated fields of the objects below it. Without a controller it only keeps the parameters and
// the states that Play names.

#include "platform/anim/AnimatorController.h"
#include "platform/scene/Component.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace refit {

class Animator : public Component {
    REFIT_TYPE(Animator, Component)

public:
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    // A trigger stays set until a transition consumes it or ResetTrigger clears it.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool GetTrigger(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    // Plays a state from a normalised time (0 = start) on a layer, at once and without a
    // cross-fade. With a controller, a state or layer it lacks is reported in the log as a
    // warning and changes nothing; a negative layer is ignored.
    virtual void Play(const std::string& state, int layer = 0, float normalizedTime = 0);
    const std::string& currentState(int layer = 0) const;
    float normalizedTime(int layer = 0) const;
    // The state a cross-fade is leading to; empty when the layer is not in a transition.
    const std::string& nextState(int layer = 0) const;
    bool isInTransition(int layer = 0) const { return !nextState(layer).empty(); }

    float speed = 1;

    std::shared_ptr<AnimatorController> controller() const { return controller_; }
    // Sets the controller; its parameters that are not set yet take their defaults, and every
    // layer starts over in its default state at the next update.
    void setController(std::shared_ptr<AnimatorController> controller);

    // Advances the state machines by dt seconds (times speed) and writes the animated fields.
    // The world's AnimatorSystem calls it every frame; tests may call it directly.
    void update(float dt);

    const std::map<std::string, bool, std::less<>>& bools() const { return bools_; }
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::vector<std::string>& triggers() const { return triggers_; }

    void onEnabled() override;
    void onDisabled() override;

protected:
    struct LayerState {
        std::string state;
        float normalizedTime = 0;
        // The cross-fade in progress; empty next when none.
        std::string next;
        float nextNormalizedTime = 0;
        float transitionElapsed = 0;
        float transitionDuration = 0;
    };
    // Takes a set trigger; false when it was not set.
    bool consumeTrigger(std::string_view name);
    std::vector<LayerState> layers_;

private:
    struct Binding {
        Ref<EngineObject> target;
        const FieldInfo* field = nullptr;
        bool reported = false;
    };
    void playDefault(const std::string& state) { Play(state, 0, 0); }
    void updateLayer(std::size_t index, float dt);
    bool conditionsHold(const AnimatorTransition& transition) const;
    void startTransition(LayerState& layer, const AnimatorTransition& transition);
    void apply(const AnimatorState& state, float normalizedTime, const AnimatorState* next,
               float nextNormalizedTime, float weight);
    Binding& bind(const AnimationCurve& curve);
    LayerState& layerSlot(std::size_t index);

    std::map<std::string, bool, std::less<>> bools_;
    std::map<std::string, float, std::less<>> floats_;
    std::vector<std::string> triggers_;
    std::shared_ptr<AnimatorController> controller_;
    std::unordered_map<const AnimationCurve*, Binding> bindings_;
    bool registered_ = false;
};

} // namespace refit
