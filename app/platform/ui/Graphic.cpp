/*
 * Exposes the shared colour and hit-test switch to scene data.
 */
#include "platform/ui/Graphic.h"

namespace refit {

void Graphic::bind(TypeBuilder<Graphic>& t) {
    t.field("color", &Graphic::color, &Graphic::setColor)
        .field("raycastTarget", &Graphic::raycastTarget);
}

} // namespace refit
