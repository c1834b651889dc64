#pragma once
// Pointer presses on colliders: a press of the primary button (or the first finger) that is not
// on the UI casts a ray from the pointer through the screen's cameras, the one drawn last first,
// each with its culling mask; the first collider hit is pressed. While the button stays held the
// components of the pressed collider's object get onDragged every frame (from the press on); a
// release without a drag (less than tapDistance pixels from the press) is a tap, which selects
// the object's TouchSelectable or, on nothing, deselects every selectable. While two or more
// fingers touch (a pinch, a twist) no drags go out.

#include "platform/physics/Collider.h"
#include "platform/scene/Ref.h"
#include "platform/scene/World.h"

namespace refit {

class ColliderDrags : public WorldSystem {
public:
    explicit ColliderDrags(World& world);
    static ColliderDrags& of(World& world) { return world.system<ColliderDrags>(); }

    float tapDistance = 10;
    // The collider pressed and still held; nullptr when none.
    Collider* pressed() const { return pressed_.get(); }

    void input() override;

private:
    Collider* pick(Vec2 point) const;
    void tap(Collider* collider);

    World& world_;
    Ref<Collider> pressed_;
    bool pressing_ = false;
    bool pressOnUi_ = false;
    Vec2 pressPosition_{0};
    float travelled_ = 0;
};

} // namespace refit
