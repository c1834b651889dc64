/*
 * Binds the fields of the canvas, graphic and image components, and lets a canvas report its
 * creation through a single hook that receives the canvas's world.
 */
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

namespace refit {

void Canvas::bind(TypeBuilder<Canvas>& t) {
    t.field("sortOrder", &Canvas::sortOrder);
}

namespace {
// Shared by all worlds; while it is null, a new canvas reports nothing.
Canvas::CreatedHook canvasCreated = nullptr;
} // namespace

void Canvas::setCreatedHook(CreatedHook hook) {
    canvasCreated = hook;
}

void Canvas::onCreate() {
    if (canvasCreated)
        canvasCreated(world());
}

void Graphic::bind(TypeBuilder<Graphic>& t) {
    t.field("color", &Graphic::color, &Graphic::setColor)
        .field("raycastTarget", &Graphic::raycastTarget);
}

void Image::bind(TypeBuilder<Image>& t) {
    t.field("sprite", &Image::sprite);
}

} // namespace refit
