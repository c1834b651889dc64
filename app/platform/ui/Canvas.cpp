/*
 * Exposes the sort order to scene data and reports each new canvas to a hook.
 */
#include "platform/ui/Canvas.h"

namespace refit {

void Canvas::bind(TypeBuilder<Canvas>& t) {
    t.field("sortOrder", &Canvas::sortOrder);
}

namespace {
// Shared by all canvases; while null, creation goes unreported.
Canvas::CreatedHook canvasCreated = nullptr;
} // namespace

void Canvas::setCreatedHook(CreatedHook hook) {
    canvasCreated = hook;
}

void Canvas::onCreate() {
    if (canvasCreated)
        canvasCreated(world());
}

} // namespace refit
