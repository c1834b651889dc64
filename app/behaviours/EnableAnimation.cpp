/*
 * Starts an animated object hidden and then flips either its animation parameter or its active
 * flag on request. It keeps no copy of either state.
 */
#include "behaviours/EnableAnimation.h"

#include "platform/scene/SceneObject.h"

namespace refit {

namespace {
constexpr const char* ShowParameter = "Show";
}

void EnableAnimation::bind(TypeBuilder<EnableAnimation>& t) {
    t.field("animator", &EnableAnimation::animator)
        .op("Trigger", &EnableAnimation::Trigger)
        .op("Enable", &EnableAnimation::Enable);
}

void EnableAnimation::onFirstFrame() {
    Animator& a = *animator;
    a.SetBool(ShowParameter, false);
    a.sceneObject().setActive(false);
}

// Reads the parameter back from the animator, so a value set elsewhere is flipped correctly too.
void EnableAnimation::Trigger() {
    Animator& a = *animator;
    a.SetBool(ShowParameter, !a.GetBool(ShowParameter));
}

void EnableAnimation::Enable() {
    SceneObject& o = animator->sceneObject();
    o.setActive(!o.activeSelf());
}

} // namespace refit
