#pragma once
// On the main camera: keeps the registered glowing objects and records, every frame, the
// command list "Glowing Objects Buffer" that the camera runs just before its image steps: the
// objects drawn in their glow colours into "_GlowPrePassTex" (screen size), a quarter-size copy
// of the area round the objects that glow in "_GlowBlurredTex", blurred across and down, and
// that area as "_GlowRect". GlowComposite on the same camera shows the result.

#include "highlight/GlowObjectCmd.h"
#include "platform/render/CommandList.h"
#include "platform/render/PixelRect.h"
#include "platform/render/Material.h"
#include "platform/scene/Component.h"

#include <memory>
#include <vector>

namespace refit {

class GlowController : public Component {
    REFIT_TYPE(GlowController, Component)

public:
    // Appends the object to the current controller's list (no check for duplicates); does
    // nothing when there is no live controller.
    static void RegisterObject(GlowObjectCmd& glowObj);

    void onCreate() override;
    void onFrame() override;

    const std::shared_ptr<CommandList>& commandList() const { return _commandBuffer; }
    const std::vector<Ref<GlowObjectCmd>>& glowableObjects() const { return _glowableObjects; }
    Vec2 blurTexelSize() const { return _blurTexelSize; }
    // The controller that RegisterObject adds to; nullptr when none is alive.
    static GlowController* instance() { return _instance.get(); }

private:
    void RebuildCommandBuffer();
    // The rectangle of an image of width × height that the objects drawn in a colour other than
    // black cover.
    PixelRect glowingArea(int width, int height) const;

    static inline Ref<GlowController> _instance;
    std::shared_ptr<CommandList> _commandBuffer;
    std::vector<Ref<GlowObjectCmd>> _glowableObjects;
    std::shared_ptr<Material> _glowMat;
    std::shared_ptr<Material> _blurMaterial;
    Vec2 _blurTexelSize{0};
    int _prePassRenderTexID = 0;
    int _blurPassRenderTexID = 0;
    int _tempRenderTexID = 0;
    int _blurSizeID = 0;
    int _glowColorID = 0;
};

} // namespace refit
