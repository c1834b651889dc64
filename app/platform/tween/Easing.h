#pragma once
// Easing curves for tweens: each maps the elapsed fraction of a tween (0..1) to the fraction of
// the way travelled. Every curve gives exactly 0 at 0 and exactly 1 at 1; back, elastic and
// spring overshoot in between. Scene data names them ("linear", "easeInOutQuad", ...).

namespace refit {

class TypeRegistry;

enum class EaseType {
    Linear,
    EaseInQuad,
    EaseOutQuad,
    EaseInOutQuad,
    EaseInCubic,
    EaseOutCubic,
    EaseInOutCubic,
    EaseInQuart,
    EaseOutQuart,
    EaseInOutQuart,
    EaseInQuint,
    EaseOutQuint,
    EaseInOutQuint,
    EaseInSine,
    EaseOutSine,
    EaseInOutSine,
    EaseInExpo,
    EaseOutExpo,
    EaseInOutExpo,
    EaseInCirc,
    EaseOutCirc,
    EaseInOutCirc,
    EaseInBack,
    EaseOutBack,
    EaseInOutBack,
    EaseInElastic,
    EaseOutElastic,
    EaseInOutElastic,
    EaseInBounce,
    EaseOutBounce,
    EaseInOutBounce,
    Spring,
};

// The curve's value at t; t is clamped to 0..1.
float ease(EaseType type, float t);

// The scene-data name of a curve ("easeOutExpo").
const char* easeTypeName(EaseType type);

// Registers the curve names with the registry, so that scene data can write them.
void registerEaseTypes(TypeRegistry& registry);

} // namespace refit
