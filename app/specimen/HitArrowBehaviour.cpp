/*
 * Moves, shows and hides one shared marker object. The first instance to reach its first frame
 * stores its own object in the static holder; from then on direct calls and operations bound by
 * name both act on that object. Destroying an instance empties the holder again.
 */
#include "specimen/HitArrowBehaviour.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

namespace refit {

void HitArrowBehaviour::bind(TypeBuilder<HitArrowBehaviour>& t) {
    // Show is bound both without an argument and with a bool; the cast picks the bool overload.
    t.field("hideOnStart", &HitArrowBehaviour::hideOnStart)
        .op("Hide", &HitArrowBehaviour::hideOp)
        .op("Show", &HitArrowBehaviour::showOp)
        .op("Show", static_cast<void (HitArrowBehaviour::*)(bool)>(&HitArrowBehaviour::Show))
        .op("SetPosition", &HitArrowBehaviour::setPositionOp);
}

void HitArrowBehaviour::Hide() {
    (*holder).setActive(false);
}

void HitArrowBehaviour::Show() {
    (*holder).setActive(true);
}

void HitArrowBehaviour::Show(bool yes) {
    (*holder).setActive(yes);
}

void HitArrowBehaviour::SetPosition(Vec3 _transformPosition, Quat _transformRotation) {
    SceneObject& h = *holder;
    h.setLocalPosition(_transformPosition);
    h.setLocalRotation(_transformRotation);
}

void HitArrowBehaviour::onFirstFrame() {
    if (holder)
        logError("There is Already an instance of Hit Arrow this should not happened.");
    else
        holder = Ref<SceneObject>(sceneObject());
    if (hideOnStart)
        Hide();
    else
        Show();
}

void HitArrowBehaviour::onDestroyed() {
    holder.reset();
}

} // namespace refit
