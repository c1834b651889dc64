#include "info/RegisterInfo.h"

#include "info/Cell.h"
#include "info/CellManager.h"
#include "info/DataToCellExample.h"
#include "info/InformationDisplayer.h"
#include "info/InformationManager.h"
#include "info/TriggerEventWhenClickOutsideUI.h"
#include "info/UIManager.h"
#include "platform/anim/RegisterAnim.h"
#include "platform/scroll/RegisterScroll.h"
#include "platform/ui/toolkit/RegisterUi.h"
#include "platform/video/RegisterVideo.h"
#include "platform/videoui/RegisterVideoUi.h"
#include "specimen/RegisterSpecimen.h"

namespace refit {

void registerInfo(TypeRegistry& registry) {
    registerAnim(registry);
    registerUi(registry);
    registerScroll(registry);
    registerVideo(registry);
    registerVideoUi(registry);
    registerSpecimen(registry);
    registry.enumeration<UIMode>({{"Slide", 0}, {"Detail", 1}, {"Hide", 2}});
    registry.add<InformationManager>();
    registry.add<InformationDisplayer>();
    registry.add<UIManager>();
    registry.add<TriggerEventWhenClickOutsideUI>();
    registry.add<CellManager>();
    registry.add<Cell>();
    registry.add<DataToCellExample>();
}

} // namespace refit
