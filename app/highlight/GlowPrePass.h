#pragma once
// On the glow camera: draws the glowing objects in their glow colours into a screen-sized image
// (through the "Hidden/GlowReplace" replacement shader), makes a quarter-size blurred copy of
// the area round the objects that glow, and publishes both as "_GlowPrePassTex" and
// "_GlowBlurredTex" (and the area as "_GlowRect"). The camera draws only round the glowing
// objects (its draw area): what does not glow is drawn again only where it may hide them.
//
// The camera draws straight into the prepass image and the blur reads it there. While nothing
// glows the camera is not drawn and both images are released (the composite reads neither);
// the first glowing frame makes them again. Disabled (its scene going), it releases them too
// and the composite shows no glow.

#include "platform/render/Camera.h"
#include "platform/render/PixelRect.h"
#include "platform/render/Material.h"
#include "platform/render/RenderImage.h"
#include "platform/scene/Component.h"

#include <memory>

namespace refit {

class MeshRenderer;

class GlowPrePass : public Component {
    REFIT_TYPE(GlowPrePass, Component)

public:
    void onEnabled() override;
    void onDisabled() override;
    ImageStepUse imageStepUse() override;
    void onImageDrawn(RenderImage& image) override;
    void onImageRendered(RenderImage& source, RenderImage& destination) override;

    // The images of the last enable (one pair for the whole program) and the blur material.
    static const std::shared_ptr<RenderImage>& prePassImage() { return PrePass; }
    static const std::shared_ptr<RenderImage>& blurredImage() { return Blurred; }
    const std::shared_ptr<Material>& blurMaterial() const { return _blurMat; }

private:
    // Whether the camera draws r in a colour other than black.
    bool drawsLit(const MeshRenderer& r) const;
    bool clearsToBlack() const;
    // The camera takes the main camera's lens and framing (after it has drawn: a frame late).
    void followMainCamera();
    // The blurred copy of source round what glows, and "_GlowRect".
    void blur(RenderImage& source);
    // Both images go and an empty glow area is published, so that no composite reads them.
    void releaseImages();
    // The rectangle of the camera's image of width × height in which it draws in a colour other
    // than black.
    PixelRect glowingArea(int width, int height) const;
    // The rectangle of the camera's image that the blur and the composite read: the glowing
    // area grown by the blur's reach.
    PixelRect readArea(int width, int height) const;

    static inline std::shared_ptr<RenderImage> PrePass;
    static inline std::shared_ptr<RenderImage> Blurred;
    std::shared_ptr<Material> _blurMat;
    Ref<Camera> cam;
};

} // namespace refit
