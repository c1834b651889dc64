#pragma once
// The carousel's scroll position: a number of rows (row r sits at position r) that drags move
// with inertia, that snaps to a row once it slows down, that can wrap around the row count, and
// that scrolls to a row over a duration on request. Position changes are reported through
// onPositionChanged (each frame the position moves); the row the position comes to rest on is
// reported through onSettled when the motion towards it starts: at the start of ScrollTo, of a
// snap, or of the pull back from beyond an end.
//
// Drags come from the UI's event dispatch while the pointer is pressed over the controller's
// element (a RectTransform with a raycast target, the cells below it): moving the pointer by
// the element's length along the direction moves the position by scrollSensitivity rows, the
// position decreasing as the pointer moves right or down (negative sensitivities reverse it).
// Motion runs on unscaled frame time, so that a paused game still scrolls.

#include "platform/scene/Component.h"
#include "platform/scene/Signal.h"
#include "platform/ui/toolkit/PointerDragHandler.h"

namespace refit {

enum class ScrollDirection { Vertical, Horizontal };
// Unrestricted: no ends. Elastic: dragging past an end gives way a little and the position is
// pulled back on release. Clamped: the ends stop it. A wrapping controller has no ends.
enum class ScrollMovement { Unrestricted, Elastic, Clamped };

class ScrollPositionController : public Component, public PointerDragHandler {
    REFIT_TYPE(ScrollPositionController, Component)

public:
    ScrollDirection direction = ScrollDirection::Vertical;
    ScrollMovement movementType = ScrollMovement::Elastic;
    float scrollSensitivity = 1;
    bool inertia = true;
    // The fraction of the velocity left after one second of free motion.
    float decelerationRate = 0.03f;
    bool snapEnabled = true;
    // Rows per second below which free motion stops and snaps.
    float snapVelocityThreshold = 0.5f;
    float snapDuration = 0.3f;
    bool wrapAround = false;

    Signal<ScrollPositionController, float> onPositionChanged;
    Signal<ScrollPositionController, int> onSettled;

    float position() const { return position_; }
    int totalCount() const { return totalCount_; }
    bool isDragging() const { return dragging_; }
    bool isMoving() const { return animating_ || velocity_ != 0; }

    // The number of rows; the position is kept inside them (wrapped or clamped). Negative
    // counts count as 0.
    void SetTotalCount(int count);
    // Moves to a position at once, without settling.
    void SetPosition(float position);
    // Moves to a row at once and reports it settled. Out-of-range rows are wrapped or clamped;
    // nothing happens without rows.
    void JumpTo(int row);
    // Scrolls to a row over duration seconds (ease out), reporting the row settled now. A
    // wrapping controller goes the shorter way round. Nothing happens without rows.
    void ScrollTo(int row, float duration);
    // Follows another control's value (a slider naming a row): scrolls to the row, truncated,
    // over snapDuration unless the position rests on it or already heads there, or the visitor
    // is dragging. Values below 0 (no row chosen) and values that are no number are ignored.
    void FollowRow(float row);

    void onFrame() override;
    // A drag cut short by disabling ends without a throw.
    void onDisabled() override;

    void onBeginDrag(const PointerEventData& event) override;
    void onDrag(const PointerEventData& event) override;
    void onEndDrag(const PointerEventData& event) override;
    // The wheel moves a row per step (a step away from the visitor goes a row back), snapping.
    void onScroll(float steps) override;

private:
    float frameDelta() const;
    float maxPosition() const { return static_cast<float>(totalCount_ > 0 ? totalCount_ - 1 : 0); }
    bool hasEnds() const { return !wrapAround && movementType != ScrollMovement::Unrestricted; }
    // Wraps or limits a row index.
    int rowFor(float position) const;
    void setPositionNotify(float position);
    void startScroll(float target, float duration, bool report);
    float viewportLength() const;

    float position_ = 0;
    int totalCount_ = 0;
    bool dragging_ = false;
    float dragRaw_ = 0; // the drag's position before the elastic give at the ends
    float velocity_ = 0;
    std::int64_t lastDragFrame_ = -1;
    bool animating_ = false;
    float from_ = 0, to_ = 0, elapsed_ = 0, duration_ = 0;
};

} // namespace refit
