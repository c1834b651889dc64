#pragma once
// The hit marker: one marker object per scene, reached by everyone through a shared static
// reference (holder). Every marker operation acts on the holder's object, never on the calling
// instance's own; with no live holder each one throws NullReference and changes nothing.

#include "platform/math/Types.h"
#include "platform/scene/Component.h"

namespace refit {

class HitArrowBehaviour : public Component {
    REFIT_TYPE(HitArrowBehaviour, Component)

public:
    bool hideOnStart = true;

    static void Hide();
    static void Show();
    void Show(bool yes);
    // Sets the holder's local position and rotation; visibility is left as it is.
    static void SetPosition(Vec3 _transformPosition, Quat _transformRotation);

    // The marker object in charge; empty when none.
    static SceneObject* holderObject() { return holder.get(); }

    void onFirstFrame() override;
    void onDestroyed() override;

private:
    void hideOp() { Hide(); }
    void showOp() { Show(); }
    void setPositionOp(Vec3 position, Quat rotation) { SetPosition(position, rotation); }

    static inline Ref<SceneObject> holder;
};

} // namespace refit
