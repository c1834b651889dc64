#pragma once
// Content positioning: places content under the chosen anchor stage at a point of the ground
// plane. The stage is pinned there and onContentPlaced reports its object, which the scene wires
// to whatever takes the content (a hologram's SetProductAnchor).

#include "platform/ar/AnchorStage.h"
#include "platform/scene/Component.h"
#include "platform/scene/Signal.h"

namespace refit {

class ContentPositioning : public Component {
    REFIT_TYPE(ContentPositioning, Component)

public:
    // The stage the next content goes under.
    Ref<AnchorStage> anchorStage;
    Signal<ContentPositioning, Ref<SceneObject>> onContentPlaced;

    // In the desktop emulation, brings the emulation's floor.
    void onFirstFrame() override;
    void setAnchorStage(AnchorStage* stage) { anchorStage = stage; }
    // Pins the stage at point and fires onContentPlaced with its object. Throws NullReference
    // when no stage is chosen.
    void positionContentAt(const Vec3& point);
};

} // namespace refit
