#pragma once
// Animator controllers: the parameters, states and transitions that an Animator runs, loaded
// from JSON files under assets/animators/ (see assets/animators/README.md for the format).
// Each layer is a state machine of its own; a state plays one clip; a transition leaves a state
// (or any state) when its conditions hold and its exit time is reached, cross-fading over its
// duration in seconds.

#include "platform/anim/AnimationClip.h"
#include "platform/assets/Asset.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace refit {

enum class AnimatorParameterType { Bool, Trigger, Float };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    bool defaultBool = false;
    float defaultFloat = 0;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less };

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    std::string from; // empty: from any state
    std::string to;
    float duration = 0;               // seconds of cross-fade
    float offset = 0;                 // normalised time at which the destination starts
    std::optional<float> exitTime;    // normalised time of the source before which it waits
    bool canTransitionToSelf = false; // for any-state transitions
    std::vector<AnimatorCondition> conditions;
};

struct AnimatorState {
    std::string name;
    float speed = 1;
    AnimationClip clip;
};

struct AnimatorLayer {
    std::string name;
    std::string defaultState;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;

    const AnimatorState* findState(std::string_view stateName) const;
};

class AnimatorController : public Asset {
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    const AnimatorParameter* findParameter(std::string_view name) const;

    // Reads a controller from its JSON text; label names the file in errors. Throws AssetError
    // naming the file, the JSON location and what was expected.
    static std::shared_ptr<AnimatorController> parse(std::string_view text,
                                                     const std::string& label);
    static std::shared_ptr<AnimatorController> fromJson(const nlohmann::json& json,
                                                        const std::string& label);
};

} // namespace refit
