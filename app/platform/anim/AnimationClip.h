#pragma once
// Animation clips: curves that move reflected fields by name over time. A curve names its target
// by a path of object names below the animator's object ("" for that object itself), a
// component type ("" for the scene object's own fields) and a field; its keys hold one number
// (a float field), several (a vector, a quaternion or a colour) or a bool (stepped, no blending).

#include "platform/scene/Value.h"

#include <string>
#include <vector>

namespace refit {

struct AnimationKey {
    float time = 0;
    std::vector<float> values;
};

struct AnimationCurve {
    std::string path;
    std::string component;
    std::string field;
    // Bool curves hold 0 or 1 and switch at each key instead of blending.
    bool stepped = false;
    std::vector<AnimationKey> keys; // sorted by time, at least one

    // The curve's numbers at a time in seconds: linear between keys, held before the first and
    // after the last.
    std::vector<float> sample(float time) const;
    // Numbers as the value the field takes: a float, a bool, or a list of numbers.
    Value toValue(const std::vector<float>& numbers) const;
};

struct AnimationClip {
    float length = 0; // seconds; 0 for a still pose
    bool loop = false;
    std::vector<AnimationCurve> curves;

    // The clip time for a normalised time: wrapped for looping clips, clamped otherwise.
    float clipTime(float normalizedTime) const;
};

} // namespace refit
