#include "RegisterAll.h"

#include "explode/RegisterExplode.h"
#include "flow/RegisterFlow.h"
#include "info/RegisterInfo.h"
#include "info/video/RegisterInfoVideo.h"
#include "highlight/RegisterHighlight.h"
#include "platform/Platform.h"
#include "platform/anim/RegisterAnim.h"
#include "platform/gesture/RegisterGesture.h"
#include "platform/input/RegisterInput.h"
#include "platform/scroll/RegisterScroll.h"
#include "platform/ui/toolkit/RegisterUi.h"
#include "platform/render/RegisterRender.h"
#include "platform/model/RegisterModel.h"
#include "platform/scene/Reflection.h"
#include "platform/video/RegisterVideo.h"
#include "platform/videoui/RegisterVideoUi.h"
#include "specimen/RegisterSpecimen.h"

namespace refit {

void registerAll(TypeRegistry& registry) {
    registerPlatform(registry);
    registerInput(registry);
    registerGesture(registry);
    registerUi(registry);
    registerScroll(registry);
    registerVideo(registry);
    registerAnim(registry);
    registerRender(registry);
    registerHighlight(registry);
    registerFlow(registry);
    registerModel(registry);
    registerInfoVideo(registry);
    registerExplode(registry);
    registerVideoUi(registry);
    registerSpecimen(registry);
    registerInfo(registry);
}

void registerAll() {
    registerAll(TypeRegistry::instance());
}

} // namespace refit
