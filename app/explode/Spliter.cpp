/*
 * Moves the pieces of a specimen between a rest position and an exploded position, both in local
 * space. Populate fixes the piece order and the rest positions, CalculateCenter then sets the
 * point the pieces move away from, and the split operations derive their destinations from the
 * two. Nearly every motion ends in Move, either directly or after a delay in WaitAndMove.
 * lastSplit is the shared state: it names the piece that is out, or -1, and every step or jump is
 * worked out relative to it.
 */
#include "explode/Spliter.h"

#include "behaviours/ActivateBehaviour.h"
#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/TweenSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace refit {

namespace {
constexpr float MarkedAlpha = 1.0f;
constexpr float UnmarkedAlpha = 0.3f;
constexpr float InitialFastForwardDuration = 2.2f;
// Passed by name as the completion callback of a tween, so the spelling must match the operation
// that ActivateBehaviour offers.
constexpr const char* HideOperation = "Disactivate";
} // namespace

void Spliter::bind(TypeBuilder<Spliter>& t) {
    t.enumeration<CenterType>({{"Pivot", CenterType::Pivot},
                               {"Bound", CenterType::Bound},
                               {"Parent", CenterType::Parent}})
        .enumeration<UnsplitType>({{"None", UnsplitType::None},
                                   {"Unsplit", UnsplitType::Unsplit},
                                   {"Hide", UnsplitType::Hide},
                                   {"UnsplitAndHide", UnsplitType::UnsplitAndHide}})
        .property("canSplitInspectorVariable", &Spliter::canSplitInspectorVariable)
        .field("canSplit", &Spliter::canSplit)
        .field("doInitialSplitAnimation", &Spliter::doInitialSplitAnimation)
        .field("reverseSplitOrder", &Spliter::reverseSplitOrder)
        .field("unsplitType", &Spliter::unsplitType)
        .field("recalculateCenterOnNewSplit", &Spliter::recalculateCenterOnNewSplit)
        .field("centerType", &Spliter::centerType)
        .field("distanceFromCenter", &Spliter::distanceFromCenter)
        .field("splitDuration", &Spliter::splitDuration)
        .field("splitMoveAnimation", &Spliter::splitMoveAnimation)
        .field("fastForwardDuration", &Spliter::fastForwardDuration)
        .field("dottedLine", &Spliter::dottedLine)
        .field("hasPopulate", &Spliter::hasPopulate)
        .property("NumberOfSplittableChild", &Spliter::NumberOfSplittableChild)
        .property("LastSplittedIndex", &Spliter::LastSplittedIndex)
        .property("LocalCenter", &Spliter::LocalCenter)
        .op("Populate", &Spliter::Populate)
        .op("GetLastSplittedChild", &Spliter::GetLastSplittedChild)
        .op("GetInitialPositionOfSplitableElements",
            &Spliter::GetInitialPositionOfSplitableElements)
        .op("GetPositionOfSplitableElements", &Spliter::GetPositionOfSplitableElements)
        .op("Split", static_cast<void (Spliter::*)(int)>(&Spliter::Split))
        .op("Split", static_cast<void (Spliter::*)(float)>(&Spliter::Split))
        .op("SplitNext", &Spliter::SplitNext)
        .op("SplitPrevious", &Spliter::SplitPrevious)
        .inspect("initialLocalPositions", &Spliter::initialLocalPositions)
        .op("SplitAll", &Spliter::SplitAll)
        .op("UnSplitAll", &Spliter::UnSplitAll)
        .op("HideAndResetPosition", &Spliter::HideAndResetPosition)
        .op("Move", &Spliter::Move)
        .op("InitialSplitAnimation", &Spliter::InitialSplitAnimation);
}

// ---- Lifecycle ---------------------------------------------------------------------------------

void Spliter::onFirstFrame() {
    // hasPopulate is a bound field while the piece list is not, so the flag can be true with no
    // list behind it. The list is therefore checked as well.
    if (!hasPopulate || !splittableChilds || splittableChilds->empty())
        Populate();
    // Needs the pieces, so it comes after Populate.
    CalculateCenter(0);
    if (DrawDottedLine* line = dottedLine.get())
        line->updateDraw = false;
    else
        logWarning("No dotted line found");
}

void Spliter::onEnabled() {
    canSplit = true;
    canSplitInspectorVariable = true;
}

void Spliter::onDisabled() {
    canSplitInspectorVariable = false;
    // A Spliter on its way out leaves the switch alone: a scene load brings the new scene's
    // Spliter to life before the old one is destroyed, and the old one must not switch the new
    // one off.
    if (isDestroying() || sceneObject().isDestroying())
        return;
    canSplit = false;
}

// ---- Layout and centre -------------------------------------------------------------------------

void Spliter::Populate() {
    std::vector<Ref<Renderer>> pieces;
    for (Renderer* r : sceneObject().getComponentsInChildren<Renderer>(false))
        pieces.emplace_back(r);
    // Index order is split order: with pieces A, B, C reversed to C, B, A, Split(0) moves C out.
    if (reverseSplitOrder)
        std::reverse(pieces.begin(), pieces.end());
    splittableChilds = std::move(pieces);
    // Read for its error on an empty specimen; the rest positions are those of the real pieces,
    // so an empty specimen records none instead of reading a piece that is not there.
    (void)NumberOfSplittableChild();
    // Kept parallel to splittableChilds: index i means the same piece in both lists.
    initialLocalPositions.assign(splittableChilds->size(), Vec3(0));
    for (std::size_t i = 0; i < splittableChilds->size(); ++i)
        initialLocalPositions[i] = piece(static_cast<int>(i)).localPosition();
    hasPopulate = true;
}

// The 1 reported for an empty list does not stand for a real piece; index 0 still fails the range
// check in pieceRenderer.
int Spliter::NumberOfSplittableChild() const {
    if (splittableChilds && !splittableChilds->empty())
        return static_cast<int>(splittableChilds->size());
    logError("Number of child is <= 0. Set automatically to 1.");
    return 1;
}

// Pieces before startingIndex add nothing to the sum but still count in the divisor, which pulls
// the centre towards the origin. With four pieces, startingIndex 2 and the last two pivots at x =
// 4 and x = 8, the centre lies at 12 / 4 = 3. Parent mode ignores the pieces and takes this
// object's own local position.
Vec3 Spliter::CalculateCenter(int startingIndex) {
    if (centerType == CenterType::Parent) {
        localCenter = sceneObject().localPosition();
        return localCenter;
    }
    // This exit returns zero but leaves localCenter at its previous value.
    if (!splittableChilds) {
        logError("Splittable Child array must be set before calling Calculate Center");
        return Vec3(0);
    }
    const int n = NumberOfSplittableChild();
    Vec3 sum(0);
    for (int i = startingIndex; i < n; ++i) {
        SceneObject& p = piece(i);
        if (centerType == CenterType::Pivot) {
            sum += p.localPosition();
        } else {
            // The box centre taken into the piece's own frame: with pivots at the mesh centres
            // this stays near the origin of the specimen's frame.
            sum += p.inverseTransformPoint(pieceRenderer(i).worldBounds().center);
        }
    }
    // The full count, whatever startingIndex is.
    localCenter = sum / static_cast<float>(n);
    return localCenter;
}

Renderer& Spliter::pieceRenderer(int i) const {
    // Stands in for a list that was never populated, so that case ends in the same range error as
    // a bad index.
    static const std::vector<Ref<Renderer>> none;
    const auto& list = splittableChilds ? *splittableChilds : none;
    return *at(list, i, "splittableChilds");
}

SceneObject& Spliter::piece(int i) const {
    return pieceRenderer(i).sceneObject();
}

Vec3 Spliter::rest(int i) const {
    return at(initialLocalPositions, i, "initialLocalPositions");
}

// The distance is added to the rest position, not measured from the centre. With rest (3,0,0),
// centre (1,0,0) and distance 0.3 the result is (3.3,0,0). A piece resting on the centre has no
// direction to move in and stays where it is. The result depends on the current localCenter, so it
// can change after a recalculation.
Vec3 Spliter::exploded(int i) const {
    Vec3 r = rest(i);
    Vec3 away = r - localCenter;
    float length = glm::length(away);
    if (length > 0.00001f)
        return r + away / length * distanceFromCenter;
    return r;
}

SceneObject* Spliter::GetLastSplittedChild() const {
    return &piece(lastSplit);
}

Vec3 Spliter::GetInitialPositionOfSplitableElements(int i) const {
    return rest(i);
}

Vec3 Spliter::GetPositionOfSplitableElements(int i) const {
    return piece(i).position();
}

// ---- Motion ------------------------------------------------------------------------------------

void Spliter::setAlpha(int i, float alpha) {
    Material& m = pieceRenderer(i).material();
    // The colour is read back first so that only its alpha changes.
    Rgba c = m.color("_Color");
    c.a = alpha;
    m.setColor("_Color", c);
}

void Spliter::Move(SceneObject* moveableSceneObject, Vec3 destination, float duration,
                   bool hideAfterMove, float delay) {
    if (!moveableSceneObject)
        throwNullReference("moveableSceneObject");
    SceneObject& o = *moveableSceneObject;
    auto& tweens = world().system<TweenSystem>();
    // Ends an earlier move first, so that two tweens do not pull the same piece towards different
    // places.
    tweens.stop(o);
    o.setActive(true);
    if (!o.getComponent<ActivateBehaviour>())
        o.addComponent<ActivateBehaviour>();
    MoveOptions move;
    move.position = destination;
    // Destinations come from rest and exploded, which both work in local space.
    move.isLocal = true;
    move.time = duration;
    move.easeType = splitMoveAnimation;
    if (hideAfterMove)
        move.onComplete = HideOperation;
    move.delay = delay;
    tweens.moveTo(o, move);
}

// The destination is computed when the routine is started, so a later change of the centre does
// not redirect a piece that is still waiting. The delay is spent here, which is why Move receives
// 0.
Routine Spliter::WaitAndMove(Ref<SceneObject> moveableSceneObject, Vec3 destination, float duration,
                             float delay, bool hideAfterMove) {
    if (delay > 0)
        co_await waitRealSeconds(delay);
    Move(moveableSceneObject.get(), destination, duration, hideAfterMove, 0);
}

void Spliter::HideAndResetPosition(int index) {
    SceneObject& p = piece(index);
    p.setActive(false);
    p.setLocalPosition(rest(index));
}

// Treats the piece that is out according to unsplitType, then brings out the next one. From -1
// there is no old piece and piece 0 comes out; at the last piece nothing happens.
void Spliter::SplitNext() {
    const int n = NumberOfSplittableChild();
    if (lastSplit == n - 1)
        return;
    if (lastSplit >= 0) {
        const int p = lastSplit;
        setAlpha(p, UnmarkedAlpha);
        switch (unsplitType) {
        case UnsplitType::Unsplit:
            Move(&piece(p), rest(p), splitDuration, false, 0);
            break;
        case UnsplitType::UnsplitAndHide:
            Move(&piece(p), rest(p), splitDuration, true, 0);
            break;
        case UnsplitType::Hide:
            HideAndResetPosition(p);
            break;
        case UnsplitType::None:
            break;
        }
    }
    const int q = ++lastSplit;
    setAlpha(q, MarkedAlpha);
    Move(&piece(q), exploded(q), splitDuration, false, 0);
    // Done after the move has its destination, so the new centre first affects the next step.
    if (recalculateCenterOnNewSplit)
        CalculateCenter(lastSplit);
}

// Steps back by one: the current piece always travels home visibly, whatever unsplitType says, and
// the one before it comes out again. From piece 0 this ends at -1 with no piece out.
void Spliter::SplitPrevious() {
    if (lastSplit < 0)
        return;
    const int n = NumberOfSplittableChild();
    // An index beyond the current list, possible after a Populate that found fewer pieces, is only
    // counted down.
    if (lastSplit < n) {
        const int p = lastSplit;
        setAlpha(p, UnmarkedAlpha);
        Move(&piece(p), rest(p), splitDuration, false, 0);
    }
    --lastSplit;
    if (lastSplit < 0)
        return;
    const int q = lastSplit;
    // An earlier forward step may have hidden this piece.
    piece(q).setActive(true);
    setAlpha(q, MarkedAlpha);
    Move(&piece(q), exploded(q), splitDuration, false, 0);
    if (recalculateCenterOnNewSplit)
        CalculateCenter(lastSplit);
}

void Spliter::Split(float index) {
    // Truncation of a value outside the int range is undefined; such a value is no piece.
    if (!(index > static_cast<float>(INT_MIN) && index < static_cast<float>(INT_MAX))) {
        Split(index > 0 ? INT_MAX : INT_MIN);
        return;
    }
    Split(static_cast<int>(index));
}

void Spliter::Split(int index) {
    logInfo("TODO CALCULATE ONLY ONCE DESTINATION IN AN ARRAY AT START OF THE GAME");
    logInfo("TODO FAIRE SEULEMENT UN SEUL UNSPLIT MODE");
    const int k = index;
    const int n = NumberOfSplittableChild();
    if (k < -1 || k >= n || !canSplit) {
        logWarning("Warning : Split Index Out Of Range");
        return;
    }
    const int last = lastSplit;
    // Spreads fastForwardDuration over the jump. From 0 to 4, m is 5 and d is 0.5 / 5 = 0.1:
    // pieces 1, 2 and 3 start at 0, 0.1 and 0.2 seconds and piece 4 at 0.3. One step back makes m
    // 0, and the other arm avoids dividing by it.
    const long m = std::labs(static_cast<long>(k) + 1 - last);
    const float d = m >= 1 ? fastForwardDuration / static_cast<float>(m) : fastForwardDuration;
    float t = 0;
    // When last equals k neither branch runs, and the piece is just sent to its exploded position
    // again.
    if (last < k) {
        if (last >= 0)
            HideAndResetPosition(last);
        // Pieces passed on the way out hide on arrival, while those passed on the way back stay
        // visible at rest.
        for (int i = last + 1; i <= k - 1; ++i) {
            startRoutine(
                WaitAndMove(Ref<SceneObject>(piece(i)), exploded(i), splitDuration, t, true));
            t += d;
        }
    } else if (last > k) {
        Move(&piece(last), rest(last), splitDuration, false, 0);
        for (int i = last - 1; i >= k + 1; --i) {
            startRoutine(WaitAndMove(Ref<SceneObject>(piece(i)), rest(i), splitDuration, t, false));
            t += d;
        }
    }
    // For -1 there is no target piece, and the dotted line is left as it was.
    if (k >= 0) {
        startRoutine(WaitAndMove(Ref<SceneObject>(piece(k)), exploded(k), splitDuration, t, false));
        if (DrawDottedLine* line = dottedLine.get()) {
            // A line without its anchors is reported, and the jump still records where it went.
            try {
                line->updateDraw = true;
                line->transformPointA->setLocalPosition(sceneObject().localPosition() + rest(k));
                line->transformPointB = Ref<SceneObject>(piece(k));
            } catch (...) {
                reportError("Spliter.Split", std::current_exception());
            }
        } else {
            logWarning("No Dotted Line Found");
        }
    }
    // Recorded at once, while staggered moves may still be waiting, so the next call counts from
    // k.
    lastSplit = k;
}

void Spliter::SplitAll() {
    const int n = NumberOfSplittableChild();
    for (int i = 0; i < n; ++i)
        Move(&piece(i), exploded(i), splitDuration, false, 0);
    // Counts the last piece as the one out, so SplitNext then does nothing and SplitPrevious
    // starts from the end.
    lastSplit = n - 1;
}

void Spliter::UnSplitAll() {
    const int n = NumberOfSplittableChild();
    for (int i = 0; i < n; ++i)
        Move(&piece(i), rest(i), splitDuration, false, 0);
    lastSplit = -1;
}

void Spliter::InitialSplitAnimation() {
    if (!doInitialSplitAnimation)
        return;
    // Restored whatever happens below, so the animation runs once and leaves the setting as it
    // found it.
    struct Restore {
        Spliter& self;
        float kept;
        ~Restore() {
            self.fastForwardDuration = kept;
            self.doInitialSplitAnimation = false;
        }
    } restore{*this, fastForwardDuration};
    fastForwardDuration = InitialFastForwardDuration;
    // Reads the size directly, because the fallback of 1 would make the loop below ask for a piece
    // in an empty list.
    const int count = splittableChilds ? static_cast<int>(splittableChilds->size()) : 0;
    // Makes Split(0) run as a jump back from the last piece. With 12 pieces m is 10 and d is 0.22,
    // so piece 0 starts its move after 2.2 seconds.
    lastSplit = count - 1;
    for (int i = 0; i < count; ++i)
        piece(i).setLocalPosition(exploded(i));
    Split(0);
}

} // namespace refit
