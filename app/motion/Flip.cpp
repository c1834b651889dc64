#include "motion/Flip.h"

#include "platform/scene/SceneObject.h"
#include "platform/tween/TweenSystem.h"

namespace refit {

void Flip::bind(TypeBuilder<Flip>& t) {
    t.field("duration", &Flip::duration).op("FlipSceneObject", &Flip::FlipSceneObject);
}

void Flip::FlipSceneObject() {
    // The tween's own defaults: the object's space, exponential ease-out, no delay.
    RotateOptions options;
    options.axis = {1, 0, 0};
    options.degrees = 90;
    options.time = duration;
    world().system<TweenSystem>().rotateAdd(sceneObject(), options);
}

} // namespace refit
