/*
 * Produces the two glow images and the rectangle that says where they hold glow. onEnabled sets up
 * the camera and the images; after that imageStepUse decides whether anything is lit. If nothing
 * is, the images are released and an empty rectangle is published; otherwise the drawn picture
 * reaches blur through onImageDrawn or onImageRendered. drawsLit is the one test of an object
 * behind that decision, the camera's draw area and the blurred area, so the three agree on what
 * glows. PrePass and Blurred are static, so a later enable of another instance replaces them.
 */
#include "highlight/GlowPrePass.h"

#include "highlight/detail/GlowBlur.h"
#include "highlight/detail/HighlightArea.h"
#include "platform/render/Graphics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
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
    Blurred = std::make_shared<RenderImage>(
        RenderImageDesc{detail::blurredSize(width), detail::blurredSize(height), 0});
    cam = Ref<Camera>(getComponent<Camera>());
    cam->targetTexture = PrePass;
    cam->setReplacementShader(ShaderLibrary::of(world()).find("Hidden/GlowReplace"), "Glowable");
    // What the camera draws is read round the glowing objects only: it draws nothing else.
    cam->drawArea = [self = Ref<GlowPrePass>(this)](const Camera& c) -> std::optional<PixelRect> {
        // The camera keeps this function, so it holds a Ref instead of a bare this: once the
        // component is gone or inactive, it gives no rectangle and does not call readArea.
        if (!self || !self->isActiveAndEnabled())
            return std::nullopt;
        return self->readArea(c.pixelWidth(), c.pixelHeight());
    };
    g.setGlobalTexture("_GlowPrePassTex", PrePass);
    g.setGlobalTexture("_GlowBlurredTex", Blurred);
    _blurMat = std::make_shared<Material>("Hidden/Blur");
    Vec2 texel = Blurred->texelSize();
    // The step is in texels of Blurred, not of the screen, because both blur passes read images of
    // that size.
    _blurMat->setVector("_BlurSize", {1.5f * texel.x, 1.5f * texel.y, 0, 0});
}

bool GlowPrePass::drawsLit(const MeshRenderer& r) const {
    const Camera& camera = *cam;
    const Shader* replacement = camera.replacementShader().get();
    if (!replacement || !r.enabled() || !camera.drawsLayer(r.sceneObject().layer()))
        return false;
    const std::string& tag = camera.replacementTag();
    Graphics& g = Graphics::of(world());
    ShaderLibrary& shaders = ShaderLibrary::of(world());
    static const int colorId = Shader::propertyToId("_GlowColor");
    // The tagged surfaces whose "_GlowColor" (the material's, else the global one, else the
    // shader's default) is lit.
    for (const auto& m : r.sharedMaterials()) {
        if (!m)
            continue;
        auto own = shaders.find(m->shaderName());
        // With a tag set, a material counts only if its own shader carries that tag with the
        // replacement shader's value; with an empty tag, every shader that is found counts.
        if (!own || (!tag.empty() && (!own->hasTag(tag) || own->tag(tag) != replacement->tag(tag))))
            continue;
        Vec4 c = replacement->defaultValue("_GlowColor");
        if (auto it = m->colors().find("_GlowColor"); it != m->colors().end())
            c = {it->second.r, it->second.g, it->second.b, it->second.a};
        else if (const Vec4* global = g.globalVector(colorId))
            c = *global;
        // Alpha does not count: the {0, 0, 0, 1} that GlowObject::StopGlow fades to is unlit, so a
        // fully faded object drops out here.
        if (c.r > 0 || c.g > 0 || c.b > 0)
            return true;
    }
    return false;
}

// One background channel above zero lights every cleared pixel, so glowingArea then takes the
// whole image and imageStepUse does not skip the frame.
bool GlowPrePass::clearsToBlack() const {
    const Rgba& bg = cam->backgroundColor;
    return bg.r <= 0 && bg.g <= 0 && bg.b <= 0;
}

PixelRect GlowPrePass::glowingArea(int width, int height) const {
    ScreenArea area(*cam, width, height);
    if (!clearsToBlack())
        area.addWholeImage();
    for (MeshRenderer* r : world().findComponents<MeshRenderer>())
        if (drawsLit(*r))
            area.add(r->worldBounds());
    return area.rect();
}

void GlowPrePass::onDisabled() {
    // The camera may already be gone when this runs, so the reference is tested first.
    if (Camera* c = cam.get())
        c->drawArea = nullptr;
    // Without the prepass nothing glows: the composite shows no glow and the images go.
    releaseImages();
}

void GlowPrePass::releaseImages() {
    // Only the images' contents go, and the shared pointers stay: the camera's target and the
    // global textures set in onEnabled still refer to these objects, and their sizes are read just
    // below.
    PrePass->release();
    Blurred->release();
    Graphics::of(world()).setGlobalVector(
        detail::GlowRectProperty, detail::rectToUv({}, Blurred->width(), Blurred->height()));
}

// blurArea grows the glowing area by BlurReach in blurred texels; scaling back turns those 6
// texels into about 24 screen pixels on each side, cut at the image's edges.
PixelRect GlowPrePass::readArea(int width, int height) const {
    const int bw = Blurred->width(), bh = Blurred->height();
    const PixelRect area = detail::blurArea(glowingArea(width, height), width, height, bw, bh);
    return detail::scaleRect(area, bw, bh, width, height);
}

void GlowPrePass::followMainCamera() {
    Camera* main = Camera::main(world());
    if (!main)
        throwNullReference("main camera");
    cam->fieldOfView = main->fieldOfView;
    // The glow must land on the shifted and framed view too.
    cam->lensShift = main->lensShift;
    cam->rect = main->rect;
}

ImageStepUse GlowPrePass::imageStepUse() {
    const CameraClearFlags clear = cam->clearFlags;
    const bool clears = clear == CameraClearFlags::SolidColor || clear == CameraClearFlags::Skybox;
    // The frame can be skipped only if the camera's clear leaves black. Without a main camera the
    // step stays in use too, so that followMainCamera reports the error from the image hook.
    if (!clears || !clearsToBlack() || !Camera::main(world()))
        return ImageStepUse::AfterDraw;
    for (MeshRenderer* r : world().findComponents<MeshRenderer>())
        if (drawsLit(*r))
            return ImageStepUse::AfterDraw;
    // Nothing glows, so the composite reads neither image: they are not kept meanwhile, and the
    // next glowing frame clears them whole before it draws.
    followMainCamera();
    releaseImages();
    return ImageStepUse::Unused;
}

void GlowPrePass::onImageRendered(RenderImage& source, RenderImage& destination) {
    followMainCamera();
    Graphics::of(world()).blit(source, &destination);
    blur(source);
}

void GlowPrePass::onImageDrawn(RenderImage& image) {
    followMainCamera();
    blur(image);
}

void GlowPrePass::blur(RenderImage& source) {
    Graphics& g = Graphics::of(world());
    g.setRenderTarget(Blurred.get());
    // Cleared whole, so that glow from an earlier frame does not remain where this frame's area no
    // longer reaches.
    g.clearRenderTarget(false, true, {0, 0, 0, 0});
    const int bw = Blurred->width(), bh = Blurred->height();
    const PixelRect area = detail::blurArea(glowingArea(source.width(), source.height()),
                                            source.width(), source.height(), bw, bh);
    // Outside the area both images stay clear; inside, one pass across and one down.
    if (!area.empty()) {
        auto temp = g.getTemporary({bw, bh});
        // A temporary image may hold old pixels, and the second pass reads past the area's edge,
        // so it is cleared first. When the area is the whole image, the first pass overwrites
        // every texel and the clear is spared.
        if (area != PixelRect{0, 0, bw, bh}) {
            g.setRenderTarget(temp.get());
            g.clearRenderTarget(false, true, {0, 0, 0, 0});
        }
        // Blurred is used twice: the source is shrunk into it, pass 0 writes from it to temp, and
        // pass 1 writes the result back. The temporary is needed because a pass cannot read the
        // image it is drawing into.
        g.blit(source, Blurred.get(), nullptr, -1, area);
        g.blit(*Blurred, temp.get(), _blurMat.get(), 0, area);
        g.blit(*temp, Blurred.get(), _blurMat.get(), 1, area);
        g.releaseTemporary(temp);
    }
    // Published for an empty area as well, as all zeros; otherwise the composite would keep the
    // previous frame's rectangle.
    g.setGlobalVector(detail::GlowRectProperty, detail::rectToUv(area, bw, bh));
}

} // namespace refit
