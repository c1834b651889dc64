/*
 * Registers the animation, UI, scroll and specimen modules, then the list's own types, in one
 * registry. The list's types hold references to animators, widgets, a scroll controller and a
 * selector, which is why those modules come along.
 */
#include "piecelist/RegisterPieceList.h"

#include "piecelist/Cell.h"
#include "piecelist/CellManager.h"
#include "piecelist/DataToCellExample.h"
#include "platform/anim/RegisterAnim.h"
#include "platform/scroll/RegisterScroll.h"
#include "platform/ui/toolkit/RegisterUi.h"
#include "specimen/RegisterSpecimen.h"

namespace refit {

void registerPieceList(TypeRegistry& registry) {
    registerAnim(registry);
    registerUi(registry);
    registerScroll(registry);
    registerSpecimen(registry);
    registry.add<CellManager>();
    registry.add<Cell>();
    registry.add<DataToCellExample>();
}

} // namespace refit
