#pragma once
// The exploded view: collects the specimen's pieces (every renderer on this object and below),
// remembers where each rests, computes the centre the pieces move away from, and moves pieces
// out and back: one step at a time, by a staggered jump to a piece, all at once, and in a
// one-shot opening animation. Moves are eased tweens of a piece's local position; a piece that
// is passed on the way out hides on arrival through its ActivateBehaviour's "Disactivate".

#include "explode/DrawDottedLine.h"
#include "platform/math/Types.h"
#include "platform/render/Renderer.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Easing.h"

#include <optional>
#include <vector>

namespace refit {

class Spliter : public Component {
    REFIT_TYPE(Spliter, Component)

public:
    enum class CenterType { Pivot = 0, Bound = 1, Parent = 2 };
    enum class UnsplitType { None = 0, Unsplit = 1, Hide = 2, UnsplitAndHide = 3 };

    // Whether Split(int) may act; set by any Spliter's onEnabled, cleared by the onDisabled of
    // any Spliter that is not being destroyed.
    static inline bool canSplit = true;

    bool doInitialSplitAnimation = true;
    bool reverseSplitOrder = true;
    // Hide element after split.
    UnsplitType unsplitType = UnsplitType::Hide;
    // Recalculate the center after each split otherwise calculate only at the start of the game.
    bool recalculateCenterOnNewSplit = true;
    CenterType centerType = CenterType::Bound;
    // Distance after the split, in the local units of the pieces' parent.
    float distanceFromCenter = 0.3f;
    float splitDuration = 0.2f;
    // Animation curve of the split.
    EaseType splitMoveAnimation = EaseType::Linear;
    // When calling Split(index) this is the delay before reaching the target index.
    float fastForwardDuration = 0.5f;
    Ref<DrawDottedLine> dottedLine;
    bool hasPopulate = false;

    void onFirstFrame() override;
    void onEnabled() override;
    void onDisabled() override;

    // Collects the pieces in depth-first order (reversed when reverseSplitOrder) and takes their
    // current local positions as their rest positions. Leaves lastSplit and the centre alone.
    void Populate();
    // The piece count; with no piece it logs an error and reports 1.
    int NumberOfSplittableChild() const;
    int LastSplittedIndex() const { return lastSplit; }
    Vec3 LocalCenter() const { return localCenter; }
    // The piece moved out last. Throws IndexOutOfRange while no piece is out.
    SceneObject* GetLastSplittedChild() const;
    // Rest position of piece i. Throws IndexOutOfRange outside 0 .. N-1.
    Vec3 GetInitialPositionOfSplitableElements(int i) const;
    // Where piece i is now, in world space. Throws IndexOutOfRange outside 0 .. N-1.
    Vec3 GetPositionOfSplitableElements(int i) const;

    // Jumps so that piece index is the one out, passing the pieces between with staggered
    // moves; -1 brings every piece back. Refused with a warning outside -1 .. N-1 or while
    // canSplit is false.
    void Split(int index);
    // Truncates toward zero and calls Split(int); a value with no integer counterpart (not a
    // number, beyond the int range) is refused like an index out of range.
    void Split(float index);
    void SplitNext();
    void SplitPrevious();
    void SplitAll();
    void UnSplitAll();
    // Deactivates piece index and puts it back at rest at once; a running tween goes on.
    void HideAndResetPosition(int index);
    // Stops the object's tweens, activates it, gives it an ActivateBehaviour if it has none,
    // and starts an eased move of its local position (hiding it at the end when asked).
    void Move(SceneObject* moveableSceneObject, Vec3 destination, float duration,
              bool hideAfterMove, float delay);
    // Waits delay seconds of real time, then calls Move; with no delay it moves at once.
    Routine WaitAndMove(Ref<SceneObject> moveableSceneObject, Vec3 destination, float duration,
                        float delay, bool hideAfterMove);
    // The one-shot opening animation: every piece out at once, then Split(0) over 2.2 seconds.
    void InitialSplitAnimation();

private:
    Vec3 CalculateCenter(int startingIndex);
    SceneObject& piece(int i) const;
    Renderer& pieceRenderer(int i) const;
    Vec3 rest(int i) const;
    Vec3 exploded(int i) const;
    void setAlpha(int i, float alpha);

    bool canSplitInspectorVariable = true;
    std::optional<std::vector<Ref<Renderer>>> splittableChilds;
    std::vector<Vec3> initialLocalPositions;
    Vec3 localCenter{0};
    int lastSplit = -1;
};

} // namespace refit
