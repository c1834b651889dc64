#include "highlight/GlowPrePass.h"

#include "platform/render/Graphics.h"
#include "platform/render/ShaderLibrary.h"
#include "platform/scene/World.h"

namespace refit {

void GlowPrePass::bind(TypeBuilder<GlowPrePass>& t) {
    t.requiresComponent<Camera>();
}

void GlowPrePass::onEnabled() {
    Graphics& g = Graphics::of(world());
    const int width = g.screenWidth(), height = g.screenHeight();
    PrePass = std::make_shared<RenderImage>(RenderImageDesc{width, height, 24});
    PrePass->setAntiAliasing(g.antiAliasing());
    Blurred = std::make_shared<RenderImage>(RenderImageDesc{width >> 1, height >> 1, 0});
    cam = Ref<Camera>(getComponent<Camera>());
    cam->targetTexture = PrePass;
    cam->setReplacementShader(ShaderLibrary::of(world()).find("Hidden/GlowReplace"), "Glowable");
    g.setGlobalTexture("_GlowPrePassTex", PrePass);
    g.setGlobalTexture("_GlowBlurredTex", Blurred);
    _blurMat = std::make_shared<Material>("Hidden/Blur");
    Vec2 texel = Blurred->texelSize();
    _blurMat->setVector("_BlurSize", {1.5f * texel.x, 1.5f * texel.y, 0, 0});
}

void GlowPrePass::onImageRendered(RenderImage& source, RenderImage& destination) {
    Camera* main = Camera::main(world());
    if (!main)
        throwNullReference("main camera");
    cam->fieldOfView = main->fieldOfView;
    Graphics& g = Graphics::of(world());
    g.blit(source, &destination);
    g.setRenderTarget(Blurred.get());
    g.clearRenderTarget(false, true, {0, 0, 0, 0});
    g.blit(source, Blurred.get());
    for (int i = 0; i < 4; ++i) {
        auto temp = g.getTemporary({Blurred->width(), Blurred->height()});
        g.blit(*Blurred, temp.get(), _blurMat.get(), 0);
        g.blit(*temp, Blurred.get(), _blurMat.get(), 1);
        g.releaseTemporary(temp);
    }
}

} // namespace refit
