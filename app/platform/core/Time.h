#pragma once
// Frame time. The scaled delta is the time scale times the real delta, capped; routines and fades
// run on it unless they ask for real time. Tests drive it through World::step.

#include <cstdint>

namespace refit {

struct Time {
    double time = 0;     // scaled seconds since start
    double realTime = 0; // real seconds since start, unaffected by the time scale
    float deltaTime = 0; // scaled delta of this frame (timeScale × min(real delta, cap))
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    std::int64_t frameCount = 0;
    double fixedTime = 0;
    bool inFixedStep = false;
};

} // namespace refit
