#pragma once
// The cutaway view, on the root of the model to cut: gives every object of the model that has a
// renderer a Cuttable, and the target object a kinematic body and a trigger volume (a box or a
// sphere) of the cutting size. The engine's trigger notifications then hide every part of the
// model that the volume touches. Whether hiding happens at all is one switch for the whole
// program, canCut.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <cstdint>

namespace refit {

class PlaneCutView : public Component {
    REFIT_TYPE(PlaneCutView, Component)

public:
    enum class CutType : std::int32_t { Box = 0, Sphere = 1 };

    // While true, objects that the cutting volume enters are hidden. Set by any PlaneCutView's
    // onEnabled, cleared by any PlaneCutView's onDisabled.
    static inline bool canCut = true;

    // Box: the cube's edge length; sphere: the radius; both in the target's local space.
    float cuttingDistance = 0.5f;
    // The object that carries the cutting volume; this component never moves it.
    Ref<SceneObject> target;
    CutType colliderShape = CutType::Sphere;

    // Stores the distance (unchecked, negative values included) and resizes the target's volume
    // of the current shape: a box of (1, 1, 1) × distance, a sphere of radius distance. Without
    // such a volume (before the first frame, or after a change of shape) only the distance is
    // stored. Without a target it stops after storing, with a NullReference naming it.
    void SetCuttingDistance(float _distance);

    // Gives the model's pieces their Cuttable, then the target its kinematic body without
    // gravity and a new trigger volume in place of its first one. Without a target the pieces
    // get their Cuttable and it stops there, with a NullReference naming the target.
    void onFirstFrame() override;
    void onEnabled() override;
    // Clears canCut, unless this view or its object is being destroyed (a scene being replaced
    // must not switch cutting off for the scene that replaces it).
    void onDisabled() override;

private:
    SceneObject& targetObject() const;
    void Populate();
    bool canCutValue() const { return canCut; }
    void setCanCutValue(bool value) { canCut = value; }

    bool canCutInspectorVariable = true;
};

} // namespace refit
