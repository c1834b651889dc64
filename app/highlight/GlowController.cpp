/*
 * Keeps one command list attached to the camera and records it anew on every frame. onCreate makes
 * the materials, shader ids and list that the rest relies on; RegisterObject then adds objects to
 * the controller created last. RebuildCommandBuffer draws these objects into one image, blurs a
 * smaller copy of it and publishes the glowing rectangle, which glowingArea works out from the
 * objects' bounds. The steps are only recorded here and run when the camera reaches its image
 * effects.
 */
#include "highlight/GlowController.h"

#include "highlight/detail/GlowBlur.h"
#include "highlight/detail/HighlightArea.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/Shader.h"
#include "platform/scene/World.h"

#include <fmt/format.h>

#include <algorithm>

namespace refit {

void GlowController::bind(TypeBuilder<GlowController>&) {}

void GlowController::RegisterObject(GlowObjectCmd& glowObj) {
    // An object registered while no controller is alive is dropped, not queued for a later one.
    if (GlowController* controller = _instance.get())
        controller->_glowableObjects.emplace_back(glowObj);
}

void GlowController::onCreate() {
    _instance = Ref<GlowController>(this);
    _glowMat = std::make_shared<Material>("Hidden/GlowCmdShader");
    _blurMaterial = std::make_shared<Material>("Hidden/Blur");
    _prePassRenderTexID = Shader::propertyToId("_GlowPrePassTex");
    _blurPassRenderTexID = Shader::propertyToId("_GlowBlurredTex");
    _tempRenderTexID = Shader::propertyToId("_TempTex0");
    _blurSizeID = Shader::propertyToId("_BlurSize");
    _glowColorID = Shader::propertyToId("_GlowColor");
    _commandBuffer = std::make_shared<CommandList>("Glowing Objects Buffer");
    Ref<Camera>(getComponent<Camera>())
        ->addCommandList(CameraEvent::BeforeImageEffects, _commandBuffer);
}

void GlowController::onFrame() {
    RebuildCommandBuffer();
}

void GlowController::RebuildCommandBuffer() {
    Graphics& g = Graphics::of(world());
    const int width = g.screenWidth(), height = g.screenHeight();
    // The camera holds this same list, so it is emptied and refilled, not replaced.
    _commandBuffer->clear();
    _commandBuffer->getTemporaryImage(
        _prePassRenderTexID,
        {width, height, 0, RenderImageFormat::ARGB32, g.antiAliasing(), FilterMode::Bilinear});
    _commandBuffer->setRenderTarget(_prePassRenderTexID);
    _commandBuffer->clearRenderTarget(true, true, {0, 0, 0, 0});
    // A destroyed object is dropped from the list rather than drawn.
    std::erase_if(_glowableObjects, [](const Ref<GlowObjectCmd>& o) { return !o; });
    logInfo("glowable obj count: {}", _glowableObjects.size());
    for (auto& ref : _glowableObjects) {
        GlowObjectCmd& object = *ref;
        // The colour is recorded ahead of the object's draws, so that one shared material can
        // serve objects of different colours.
        _commandBuffer->setGlobalColor(_glowColorID, object.CurrentColor());
        const auto& renderers = object.Renderers();
        for (auto& renderer : renderers) {
            logInfo("{} length: {}", object.sceneObject().name(), renderers.size());
            if (Renderer* r = renderer.get())
                _commandBuffer->drawRenderer(*r, _glowMat);
        }
    }
    const int blurWidth = detail::blurredSize(width), blurHeight = detail::blurredSize(height);
    RenderImageDesc small{blurWidth, blurHeight,          0, RenderImageFormat::Default,
                          1,         FilterMode::Bilinear};
    _commandBuffer->getTemporaryImage(_blurPassRenderTexID, small);
    _commandBuffer->getTemporaryImage(_tempRenderTexID, small);
    const PixelRect area =
        detail::blurArea(glowingArea(width, height), width, height, blurWidth, blurHeight);
    // Outside the area both images stay clear; inside, a copy and one pass across and one down.
    if (area != PixelRect{0, 0, blurWidth, blurHeight}) {
        // Skipped when the area is the whole image, as the blits below then overwrite every pixel.
        for (int id : {_blurPassRenderTexID, _tempRenderTexID}) {
            _commandBuffer->setRenderTarget(id);
            _commandBuffer->clearRenderTarget(false, true, {0, 0, 0, 0});
        }
    }
    // The step is 1.5 texels of the small image: 1.5 / 480 = 0.003125 across for a width of 480.
    _blurTexelSize = {1.5f / static_cast<float>(blurWidth), 1.5f / static_cast<float>(blurHeight)};
    _commandBuffer->setGlobalVector(_blurSizeID, {_blurTexelSize.x, _blurTexelSize.y, 0, 0});
    if (!area.empty()) {
        _commandBuffer->blit(_prePassRenderTexID, _blurPassRenderTexID, nullptr, -1, area);
        _commandBuffer->blit(_blurPassRenderTexID, _tempRenderTexID, _blurMaterial, 0, area);
        // The second pass has to end in the blurred image, the one GlowComposite reads; the
        // temporary image is there because an image cannot be read and drawn at once.
        _commandBuffer->blit(_tempRenderTexID, _blurPassRenderTexID, _blurMaterial, 1, area);
    }
    // Published even when empty, so that GlowComposite does not go on using an earlier rectangle.
    _commandBuffer->setGlobalVector(Shader::propertyToId(detail::GlowRectProperty),
                                    detail::rectToUv(area, blurWidth, blurHeight));
}

PixelRect GlowController::glowingArea(int width, int height) const {
    ScreenArea area(*Ref<Camera>(getComponent<Camera>()), width, height);
    // The references are not checked here: RebuildCommandBuffer drops the empty ones before it
    // calls this.
    for (const auto& ref : _glowableObjects) {
        const Rgba c = ref->CurrentColor();
        // Alpha plays no part: {0, 0, 0, 1} is skipped, while {0.1, 0, 0, 0} counts.
        if (c.r <= 0 && c.g <= 0 && c.b <= 0)
            continue; // drawn black: adds no glow
        for (const auto& renderer : ref->Renderers())
            if (const Renderer* r = renderer.get())
                area.add(r->worldBounds());
    }
    return area.rect();
}

} // namespace refit
