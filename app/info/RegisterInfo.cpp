/*
 * Registers the information components after the animation, UI, video and record types that their
 * fields and methods refer to. The UIMode enumeration has no line of its own here, because
 * UIManager's bind declares it together with that component's members.
 */
#include "info/RegisterInfo.h"

#include "info/InformationDisplayer.h"
#include "info/InformationManager.h"
#include "info/TriggerEventWhenClickOutsideUI.h"
#include "info/UIManager.h"
#include "platform/anim/RegisterAnim.h"
#include "platform/ui/toolkit/RegisterUi.h"
#include "platform/video/RegisterVideo.h"
#include "platform/videoui/RegisterVideoUi.h"
#include "records/RegisterRecords.h"

namespace refit {

void registerInfo(TypeRegistry& registry) {
    registerAnim(registry);
    registerUi(registry);
    registerVideo(registry);
    registerVideoUi(registry);
    registerRecords(registry);
    registry.add<InformationManager>();
    registry.add<InformationDisplayer>();
    registry.add<UIManager>();
    registry.add<TriggerEventWhenClickOutsideUI>();
}

} // namespace refit
