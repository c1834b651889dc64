/*
 * Requests one dotted line per frame from the world's drawer, after refreshing each end from its
 * anchor.
 */
#include "explode/DrawDottedLine.h"

#include "platform/lines/DottedLineDrawer.h"
#include "platform/scene/SceneObject.h"

namespace refit {

void DrawDottedLine::bind(TypeBuilder<DrawDottedLine>& t) {
    t.field("updateDraw", &DrawDottedLine::updateDraw)
        .field("pointA", &DrawDottedLine::pointA)
        .field("pointB", &DrawDottedLine::pointB)
        .field("transformPointA", &DrawDottedLine::transformPointA)
        .field("transformPointB", &DrawDottedLine::transformPointB)
        .op("UpdateDraw", &DrawDottedLine::UpdateDraw);
}

void DrawDottedLine::onFrame() {
    if (!updateDraw)
        return;
    // Each end is handled alone: without its anchor it keeps the last point, so a line can run
    // from a fixed point to a moving object.
    if (SceneObject* a = transformPointA.get())
        pointA = a->position();
    if (SceneObject* b = transformPointB.get())
        pointB = b->position();
    // The last argument asks for a warning. The first miss passes true, later ones false, and a
    // successful request arms it again.
    bool drawn = DottedLineDrawer::request(world(), pointA, pointB, !warnedNoDrawer_);
    warnedNoDrawer_ = !drawn;
}

} // namespace refit
