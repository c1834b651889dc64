/*
 * Feeds the world positions of two objects to the line renderer on its own object every frame, as
 * a line of two points.
 */
#include "explode/Line.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Value.h"

namespace refit {

void Line::bind(TypeBuilder<Line>& t) {
    t.field("position1", &Line::position1)
        .field("position2", &Line::position2)
        .requiresComponent<LineRenderer>();
}

void Line::onFirstFrame() {
    line = getComponent<LineRenderer>();
}

void Line::onFrame() {
    SceneObject* a = position1.get();
    SceneObject* b = position2.get();
    // With both ends missing the message names position1 only; position2 is named when it alone is
    // missing.
    if (!a || !b) {
        if (!warnedMissingEnd_)
            logError("Line.onFrame: \"{}\": {} is not set; the line is left as it was",
                     objectPath(sceneObject()), a ? "position2" : "position1");
        warnedMissingEnd_ = true;
        return;
    }
    // Arms the message again, so an end that is lost later is reported once more.
    warnedMissingEnd_ = false;
    line->setPositions({a->position(), b->position()});
}

} // namespace refit
