/*
 * Makes the highlight components known to the type registry, together with the render types they
 * build on.
 */
#include "highlight/RegisterHighlight.h"

#include "highlight/CameraDepthEnabler.h"
#include "highlight/GlowComposite.h"
#include "highlight/GlowController.h"
#include "highlight/GlowObject.h"
#include "highlight/GlowObjectCmd.h"
#include "highlight/GlowPrePass.h"
#include "highlight/OutlineController.h"
#include "highlight/OutlineManager.h"
#include "highlight/OutlinePostEffect.h"
#include "highlight/PieceGlow.h"
#include "highlight/SetLayer.h"
#include "platform/render/RegisterRender.h"
#include "platform/scene/Reflection.h"

namespace refit {

void registerHighlight(TypeRegistry& registry) {
    // The render types go in first because the highlight components work on them; GlowPrePass, for
    // one, names Camera as a required component in its bind.
    registerRender(registry);
    // Including a header registers nothing by itself: a new highlight component needs its own line
    // in this list.
    registry.add<GlowObject>();
    registry.add<GlowPrePass>();
    registry.add<GlowComposite>();
    registry.add<GlowController>();
    registry.add<GlowObjectCmd>();
    registry.add<OutlineController>();
    registry.add<OutlineManager>();
    registry.add<OutlinePostEffect>();
    registry.add<SetLayer>();
    registry.add<PieceGlow>();
    registry.add<CameraDepthEnabler>();
}

} // namespace refit
