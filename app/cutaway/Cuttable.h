#pragma once
// A part of the model that the cutting volume hides: its renderer is switched off while a volume
// overlaps its own (the object stays active), and on again when the volume leaves. Added by
// PlaneCutView to every object of the model that has a renderer.

#include "platform/physics/Collider.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class Cuttable : public Component {
    REFIT_TYPE(Cuttable, Component)

public:
    // Takes the object's renderer; gives an object without any volume a trigger box fitted to
    // its mesh (a volume it already has stays as it is).
    void onFirstFrame() override;
    // Hides the object while PlaneCutView::canCut; any volume counts.
    void onVolumeEntered(Collider& other) override;
    // Shows the object, whatever canCut says.
    void onVolumeExited(Collider& other) override;
    // A volume that is switched off or destroyed while it overlaps reports no exit: the object
    // it hid is shown once that volume has no body any more, instead of staying hidden for good.
    void onFixedStep() override;

private:
    void Hide();
    void Show();

    Ref<Renderer> rend;
    Ref<Collider> hiddenBy; // the volume whose entry hid the object; empty while shown
};

} // namespace refit
