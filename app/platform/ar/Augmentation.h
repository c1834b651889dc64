#pragma once
// Small operations on augmentations: turning one toward the AR camera about the vertical axis,
// and putting one at a world point.

#include "platform/math/Types.h"

namespace refit {

class SceneObject;

namespace Augmentation {

// Sets the object's world rotation so that its forward axis points horizontally (height ignored)
// toward the AR camera (the main camera); nothing without one, or when the camera is straight
// above.
void turnTowardCamera(SceneObject& object);
// The object's world position becomes point.
void positionAt(SceneObject& object, const Vec3& point);

} // namespace Augmentation
} // namespace refit
