/*
 * Pins the chosen stage first and then fires the signal, so listeners receive the stage's object
 * after pinAt has run.
 */
#include "platform/ar/ContentPositioning.h"

#include "platform/ar/GroundPlane.h"
#include "platform/scene/SceneObject.h"

namespace refit {

void ContentPositioning::bind(TypeBuilder<ContentPositioning>& t) {
    t.field("anchorStage", &ContentPositioning::anchorStage)
        .field("onContentPlaced", &ContentPositioning::onContentPlaced);
}

void ContentPositioning::onFirstFrame() {
    // Called for its side effect of making the plane; the returned object is not needed.
    GroundPlane::of(world()).emulatorPlane();
}

void ContentPositioning::positionContentAt(const Vec3& point) {
    AnchorStage& stage = *anchorStage;
    stage.pinAt(point);
    onContentPlaced.invoke(Ref<SceneObject>(&stage.sceneObject()));
}

} // namespace refit
