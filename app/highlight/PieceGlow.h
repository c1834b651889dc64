#pragma once
// Makes the piece that the exploded view moved out last glow, for the selection in the detail
// mode: the piece gets a GlowObject (added once, then reused) with this component's colour and
// fade, and fades in; StopGlow fades the piece that glows back out. The scene's glow camera and
// the main camera's composite draw it. Nothing happens while no piece is out.

#include "explode/Spliter.h"
#include "platform/math/Types.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class PieceGlow : public Component {
    REFIT_TYPE(PieceGlow, Component)

public:
    Ref<Spliter> spliter;
    Rgba GlowColor{1, 0.7f, 0.2f, 1};
    float LerpFactor = 8;

    // Glows the piece moved out last (the previous glowing piece fades out first when it is
    // another one). Without a spliter: an error naming this object.
    void StartGlow();
    // Fades the glowing piece out; nothing when none glows.
    void StopGlow();
    // The piece that glows now; nullptr when none.
    SceneObject* glowingPiece() const { return piece_.get(); }

private:
    Ref<SceneObject> piece_;
};

} // namespace refit
