/*
 * Keeps a list of animators without duplicates and updates those that are active with the world's
 * frame time.
 */
#include "platform/anim/AnimatorSystem.h"

#include "platform/anim/Animator.h"
#include "platform/core/Errors.h"

#include <algorithm>

namespace refit {

void AnimatorSystem::add(Animator& animator) {
    Ref<Animator> ref(animator);
    if (std::find(animators_.begin(), animators_.end(), ref) == animators_.end())
        animators_.push_back(ref);
}

void AnimatorSystem::remove(Animator& animator) {
    Ref<Animator> ref(animator);
    std::erase(animators_, ref);
}

void AnimatorSystem::animate() {
    // A reference tests false once its animator is gone.
    std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
    float dt = world_.time().deltaTime;
    // An animator's fields may enable or disable others: work on a snapshot.
    auto snapshot = animators_;
    for (auto& ref : snapshot) {
        Animator* a = ref.get();
        // Checked right before each update, since an earlier one in this loop may have disabled or
        // destroyed this animator.
        if (!a || a->isDestroying() || !a->isActiveAndEnabled())
            continue;
        guarded("Animator.update", [&] { a->update(dt); });
    }
}

} // namespace refit
