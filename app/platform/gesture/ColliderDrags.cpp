#include "platform/gesture/ColliderDrags.h"

#include "platform/core/Errors.h"
#include "platform/gesture/GestureInput.h"
#include "platform/gesture/TouchSelectable.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/toolkit/UiSystem.h"

#include <algorithm>

namespace refit {

ColliderDrags::ColliderDrags(World& world) : world_(world) {
    // The input system's phase runs first: this one reads the frame's touches. A world without
    // a UI gets none made for it: no finger is then on the UI.
    Input::of(world);
}

Collider* ColliderDrags::pick(Vec2 point) const {
    Physics* physics = world_.findSystem<Physics>();
    if (!physics)
        return nullptr;
    std::vector<Camera*> cameras;
    for (Camera* c : world_.findComponents<Camera>())
        if (c->isActiveAndEnabled() && !c->targetTexture)
            cameras.push_back(c);
    // The camera drawn last is on top.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth > b->depth; });
    for (Camera* c : cameras)
        if (auto hit = physics->raycastFromScreen(point, c->cullingMask, c))
            return hit->collider.get();
    return nullptr;
}

void ColliderDrags::input() {
    const Input& input = Input::of(world_);
    Vec2 pointer = input.pointerPosition();
    if (input.buttonPressed(0)) {
        pressing_ = true;
        pressPosition_ = pointer;
        travelled_ = 0;
        const UiSystem* ui = world_.findSystem<UiSystem>();
        pressOnUi_ = ui && ui->raycast(pointer) != nullptr;
        pressed_ = Ref<Collider>(pressOnUi_ ? nullptr : pick(pointer));
    }
    if (!pressing_)
        return;
    travelled_ = std::max(travelled_, glm::length(pointer - pressPosition_));

    // A pinch or twist is not a drag: drags go out while at most one finger touches.
    Collider* collider = pressed_.get();
    if (collider && input.buttonHeld(0) && input.touchCount() <= 1) {
        collider->sceneObject().sendToComponents("onDragged", [](Component& c) { c.onDragged(); });
    }

    if (input.buttonReleased(0) || !input.buttonHeld(0)) {
        if (travelled_ < tapDistance && !pressOnUi_)
            tap(pressed_.get());
        pressing_ = false;
        pressed_.reset();
    }
}

void ColliderDrags::tap(Collider* collider) {
    auto run = [](TouchSelectable& s, bool select) {
        try {
            if (select)
                s.Select();
            else
                s.Deselect();
        } catch (...) {
            reportError(select ? "TouchSelectable.Select" : "TouchSelectable.Deselect",
                        std::current_exception());
        }
    };
    if (collider) {
        auto* s = collider->getComponent<TouchSelectable>();
        if (s && s->isActiveAndEnabled())
            run(*s, true);
        return;
    }
    for (TouchSelectable* s : world_.findComponents<TouchSelectable>(true))
        if (s->isSelected())
            run(*s, false);
}

} // namespace refit
