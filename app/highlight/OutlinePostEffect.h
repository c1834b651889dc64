#pragma once
// The post-process outline on a camera: every frame, a hidden camera with the same view draws
// the objects on the "Outline" layer into a single-channel mask with the DrawSimple shader, and
// the mask is drawn over the camera's picture through the Post_Outline shader, round the masked
// objects only (within the line's "_Thickness" of them). The outline only draws over the
// finished picture, so the camera draws straight into its target; with nothing the line can
// reach, no mask is drawn and the picture passes unchanged.

#include "platform/render/Camera.h"
#include "platform/render/PixelRect.h"
#include "platform/render/Material.h"
#include "platform/render/Shader.h"
#include "platform/scene/Component.h"

#include <memory>

namespace refit {

class OutlinePostEffect : public Component {
    REFIT_TYPE(OutlinePostEffect, Component)

public:
    std::shared_ptr<Shader> Post_Outline;
    std::shared_ptr<Shader> DrawSimple;

    void onFirstFrame() override;
    ImageStepUse imageStepUse() override;
    void onImageDrawn(RenderImage& image) override;
    void onImageRendered(RenderImage& source, RenderImage& destination) override;

    // The hidden camera that renders the mask; empty before onFirstFrame.
    Camera* tempCamera() const { return TempCam.get(); }

private:
    // The mask camera with the attached camera's view, seeing the "Outline" layer only.
    void aimMaskCamera();
    // The mask of this frame and the line over picture round what it masks.
    void drawOutline(RenderImage& picture);
    // The rectangle of an image of width × height that the outline can reach: the mask
    // camera's objects grown by the line's width.
    PixelRect maskedArea(const Camera& maskCamera, int width, int height) const;

    Ref<Camera> AttachedCamera;
    Ref<Camera> TempCam;
    std::shared_ptr<Material> Post_Mat;
};

} // namespace refit
