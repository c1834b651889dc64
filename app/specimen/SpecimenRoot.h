#pragma once
// Marks the specimen's root object, whose touch gestures (drag to move, pinch to scale, twist to
// rotate) any component can switch off and on without a reference to the specimen: a view that
// takes over the touches switches them off while it is open.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class SpecimenRoot : public Component {
    REFIT_TYPE(SpecimenRoot, Component)

public:
    // Makes this object the specimen root; the last one created wins.
    void onCreate() override;

    // Disables the root's DragToMove, PinchToScale and TwistToRotate, in that order. Stops with
    // a NullReference at the first that is missing (those before it stay switched), or at once
    // when there is no root (none created, or destroyed).
    static void DisableTouch();
    // Enables the same three in the same order, with the same failures.
    static void EnableTouch();

    // The root object; nullptr when none was created or it was destroyed.
    static SceneObject* root() { return go.get(); }

private:
    static void setTouch(bool enabled);
    void disableTouchOperation() { DisableTouch(); }
    void enableTouchOperation() { EnableTouch(); }

    static inline Ref<SceneObject> go;
};

} // namespace refit
