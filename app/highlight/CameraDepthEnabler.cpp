/*
 * Switches its camera to the depth texture mode once, on the first frame, replacing the mode set
 * before.
 */
#include "highlight/CameraDepthEnabler.h"

#include "platform/render/Camera.h"

namespace refit {

void CameraDepthEnabler::bind(TypeBuilder<CameraDepthEnabler>& t) {
    t.requiresComponent<Camera>();
}

void CameraDepthEnabler::onFirstFrame() {
    Ref<Camera>(getComponent<Camera>())->depthTextureMode =
        static_cast<int>(DepthTextureMode::Depth);
}

} // namespace refit
