/*
 * Keeps track of one glowing piece: StartGlow gets the last piece from the spliter, fades out a
 * different earlier one, passes its settings to the piece's GlowObject and remembers the piece for
 * StopGlow.
 */
#include "highlight/PieceGlow.h"

#include "highlight/GlowObject.h"
#include "platform/core/Errors.h"
#include "platform/scene/Value.h"

namespace refit {

void PieceGlow::bind(TypeBuilder<PieceGlow>& t) {
    t.field("spliter", &PieceGlow::spliter)
        .field("GlowColor", &PieceGlow::GlowColor)
        .field("LerpFactor", &PieceGlow::LerpFactor)
        .op("StartGlow", &PieceGlow::StartGlow)
        .op("StopGlow", &PieceGlow::StopGlow);
}

void PieceGlow::StartGlow() {
    if (!spliter)
        throwNullReference("spliter of " + objectPath(sceneObject()) + "#PieceGlow");
    // A negative index means that no piece is out; a piece that still glows is left as it is.
    if (spliter->LastSplittedIndex() < 0)
        return;
    SceneObject* piece = spliter->GetLastSplittedChild();
    if (piece_ && piece_.get() != piece)
        StopGlow();
    auto* glow = piece->getComponent<GlowObject>();
    if (!glow)
        glow = &piece->addComponent<GlowObject>();
    // Set before StartGlow, which copies GlowColor into its target at that moment.
    glow->GlowColor = GlowColor;
    glow->LerpFactor = LerpFactor;
    glow->StartGlow();
    piece_ = Ref<SceneObject>(piece);
}

void PieceGlow::StopGlow() {
    SceneObject* piece = piece_.get();
    // Cleared before the test, so a piece that no longer exists is forgotten too.
    piece_ = nullptr;
    if (!piece)
        return;
    if (auto* glow = piece->getComponent<GlowObject>())
        glow->StopGlow();
}

} // namespace refit
