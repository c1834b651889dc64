#include "highlight/GlowComposite.h"

#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/scene/World.h"

namespace refit {

void GlowComposite::bind(TypeBuilder<GlowComposite>& t) {
    t.field("Intensity", &GlowComposite::Intensity).requiresComponent<Camera>();
}

void GlowComposite::onEnabled() {
    _compositeMat = std::make_shared<Material>("Hidden/GlowComposite");
}

void GlowComposite::onImageRendered(RenderImage& source, RenderImage& destination) {
    _compositeMat->setFloat("_Intensity", Intensity);
    Graphics::of(world()).blit(source, &destination, _compositeMat.get());
}

} // namespace refit
