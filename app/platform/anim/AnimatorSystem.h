#pragma once
// Runs every enabled animator of the world once per frame, in the animate phase, on the scaled
// frame time. Animators join when enabled and leave when disabled.

#include "platform/scene/Ref.h"
#include "platform/scene/World.h"

#include <vector>

namespace refit {

class Animator;

class AnimatorSystem : public WorldSystem {
public:
    explicit AnimatorSystem(World& world) : world_(world) {}

    void add(Animator& animator);
    void remove(Animator& animator);
    void animate() override;
    void shutdown() override { animators_.clear(); }

private:
    World& world_;
    std::vector<Ref<Animator>> animators_;
};

} // namespace refit
