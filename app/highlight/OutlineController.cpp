/*
 * Looks up the object's renderer once, on the first frame, and from then on switches the outline
 * by its width alone.
 */
#include "highlight/OutlineController.h"

#include "highlight/detail/OutlineMaterial.h"

namespace refit {

void OutlineController::bind(TypeBuilder<OutlineController>& t) {
    t.field("width", &OutlineController::width)
        .op("StartSceneObjectOutline", &OutlineController::StartSceneObjectOutline)
        .op("StopSceneObjectOutline", &OutlineController::StopSceneObjectOutline);
}

void OutlineController::onFirstFrame() {
    rend = Ref<Renderer>(getComponent<Renderer>());
}

void OutlineController::StartSceneObjectOutline() {
    // width is read at this call, so a change made while the outline shows needs another start.
    // onFirstFrame must have run before.
    detail::setOutlineWidth(*rend, width);
}

void OutlineController::StopSceneObjectOutline() {
    detail::setOutlineWidth(*rend, 0);
}

} // namespace refit
