/*
 * Registers the UI types first, then adds the scroll controller, list and cell base to the same
 * registry.
 */
#include "platform/scroll/RegisterScroll.h"

#include "platform/scroll/ScrollList.h"
#include "platform/scroll/ScrollPositionController.h"
#include "platform/ui/toolkit/RegisterUi.h"

namespace refit {

void registerScroll(TypeRegistry& registry) {
    registerUi(registry);
    registry.add<ScrollPositionController>();
    registry.add<ScrollList>();
    registry.add<ScrollCell>();
}

} // namespace refit
