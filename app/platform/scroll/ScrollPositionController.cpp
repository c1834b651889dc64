/*
 * Keeps one fractional row position and moves it by drag, throw, timed scroll or direct set. All
 * of these go through setPositionNotify, which wraps, stores and reports the position. onFrame
 * gives way to a drag, then runs a timed scroll, then pulls back from beyond an end, and only then
 * lets the velocity run down and settle. startScroll replaces the motion under way. The calls that
 * take a row do nothing until SetTotalCount has given a count above 0.
 */
#include "platform/scroll/ScrollPositionController.h"

#include "platform/scene/World.h"
#include "platform/ui/toolkit/UiSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace refit {

void ScrollPositionController::bind(TypeBuilder<ScrollPositionController>& t) {
    t.enumeration<ScrollDirection>(
         {{"Vertical", ScrollDirection::Vertical}, {"Horizontal", ScrollDirection::Horizontal}})
        .enumeration<ScrollMovement>({{"Unrestricted", ScrollMovement::Unrestricted},
                                      {"Elastic", ScrollMovement::Elastic},
                                      {"Clamped", ScrollMovement::Clamped}})
        .field("direction", &ScrollPositionController::direction)
        .field("movementType", &ScrollPositionController::movementType)
        .field("scrollSensitivity", &ScrollPositionController::scrollSensitivity)
        .field("inertia", &ScrollPositionController::inertia)
        .field("decelerationRate", &ScrollPositionController::decelerationRate)
        .field("snapEnabled", &ScrollPositionController::snapEnabled)
        .field("snapVelocityThreshold", &ScrollPositionController::snapVelocityThreshold)
        .field("snapDuration", &ScrollPositionController::snapDuration)
        .field("wrapAround", &ScrollPositionController::wrapAround)
        .field("onPositionChanged", &ScrollPositionController::onPositionChanged)
        .field("onSettled", &ScrollPositionController::onSettled)
        .property("position", &ScrollPositionController::position)
        .property("totalCount", &ScrollPositionController::totalCount)
        .op("SetTotalCount", &ScrollPositionController::SetTotalCount)
        .op("SetPosition", &ScrollPositionController::SetPosition)
        .op("JumpTo", &ScrollPositionController::JumpTo)
        .op("ScrollTo", &ScrollPositionController::ScrollTo)
        .op("FollowRow", &ScrollPositionController::FollowRow);
}

namespace {
float wrapInto(float p, int count) {
    float n = static_cast<float>(count);
    float w = std::fmod(p, n);
    return w < 0 ? w + n : w;
}
// Starts fast and ends slowly: half the time covers 0.875 of the way.
float easeOutCubic(float t) {
    float u = 1 - t;
    return 1 - u * u * u;
}
} // namespace

// The cap keeps one long frame from throwing the position far ahead.
float ScrollPositionController::frameDelta() const {
    const Time& t = world().time();
    return std::min(t.unscaledDeltaTime, t.maximumDeltaTime);
}

// Rounds to the nearest row before limiting it. With 10 rows, 9.6 rounds to 10, which wraps to row
// 0 or is clamped to row 9. Without rows the answer is 0.
int ScrollPositionController::rowFor(float position) const {
    if (totalCount_ <= 0)
        return 0;
    int row = static_cast<int>(std::lround(position));
    if (wrapAround)
        return ((row % totalCount_) + totalCount_) % totalCount_;
    return std::clamp(row, 0, totalCount_ - 1);
}

void ScrollPositionController::setPositionNotify(float position) {
    if (!std::isfinite(position))
        return;
    if (wrapAround && totalCount_ > 0) {
        float wrapped = wrapInto(position, totalCount_);
        // Keep a running scroll's ends in step with the wrapped position.
        float shift = wrapped - position;
        // With 10 rows, a scroll from 9 to 11 that reaches 10.2 is stored as 0.2; the ends become
        // -1 and 1, so the next frame continues from the same place.
        from_ += shift;
        to_ += shift;
        dragRaw_ += shift;
        position = wrapped;
    }
    if (position == position_)
        return;
    // Stored before the signal, so listeners reading position() get the new value.
    position_ = position;
    onPositionChanged.invoke(position_);
}

// A wrapping position is folded by setPositionNotify instead of being clamped here: at position 7,
// a new count of 5 gives 2. An unrestricted position is kept unless the count is 0.
void ScrollPositionController::SetTotalCount(int count) {
    totalCount_ = std::max(0, count);
    float p = position_;
    if (totalCount_ == 0)
        p = 0;
    else if (!wrapAround && movementType != ScrollMovement::Unrestricted)
        p = std::clamp(p, 0.0f, maxPosition());
    setPositionNotify(p);
}

void ScrollPositionController::SetPosition(float position) {
    animating_ = false;
    velocity_ = 0;
    // Only Clamped limits the value here. An elastic controller accepts a position beyond an end,
    // and onFrame later pulls it back.
    if (hasEnds() && movementType == ScrollMovement::Clamped)
        position = std::clamp(position, 0.0f, maxPosition());
    setPositionNotify(position);
}

void ScrollPositionController::JumpTo(int row) {
    if (totalCount_ <= 0)
        return;
    animating_ = false;
    velocity_ = 0;
    int target = rowFor(static_cast<float>(row));
    setPositionNotify(static_cast<float>(target));
    onSettled.invoke(target);
}

void ScrollPositionController::ScrollTo(int row, float duration) {
    if (totalCount_ <= 0)
        return;
    float target;
    if (wrapAround) {
        // The copy of the row nearest to the current position.
        float n = static_cast<float>(totalCount_);
        float r = static_cast<float>(rowFor(static_cast<float>(row)));
        // Picks the turn that makes the way shortest: with 10 rows at position 9, row 1 becomes
        // target 11, two rows forward instead of eight back.
        target = r + n * std::round((position_ - r) / n);
    } else {
        target = static_cast<float>(rowFor(static_cast<float>(row)));
    }
    startScroll(target, duration, true);
}

void ScrollPositionController::FollowRow(float row) {
    if (!std::isfinite(row) || row < 0 || row > static_cast<float>(INT_MAX) || totalCount_ <= 0 ||
        dragging_)
        return;
    int wanted = rowFor(std::trunc(row));
    // A running scroll is judged by its destination, a resting position only when it sits exactly
    // on a whole row. Without this check, repeating the same value would restart the scroll and
    // report onSettled each time.
    if (animating_
            ? rowFor(to_) == wanted
            : velocity_ == 0 && position_ == std::round(position_) && rowFor(position_) == wanted)
        return;
    ScrollTo(wanted, snapDuration);
}

void ScrollPositionController::startScroll(float target, float duration, bool report) {
    velocity_ = 0;
    animating_ = false;
    if (report)
        onSettled.invoke(rowFor(target));
    // Written this way to catch NaN as well as zero and negative durations, since onFrame divides
    // by duration_.
    if (!(duration > 0)) {
        setPositionNotify(target);
        return;
    }
    animating_ = true;
    // Read after the onSettled listeners have run, so the scroll begins wherever the position
    // stands by then.
    from_ = position_;
    to_ = target;
    elapsed_ = 0;
    duration_ = duration;
}

void ScrollPositionController::onFrame() {
    if (dragging_) {
        // A finger held still before the release throws nothing.
        if (lastDragFrame_ != world().frameCount())
            velocity_ *= 0.5f;
        return;
    }
    float dt = frameDelta();
    if (animating_) {
        elapsed_ += dt;
        float t = std::min(1.0f, elapsed_ / duration_);
        float target = to_;
        // Cleared before the position is reported, so a listener may start another scroll without
        // having it cancelled here. The last step uses the target itself, not the eased value, to
        // land exactly on the row.
        if (t >= 1)
            animating_ = false;
        setPositionNotify(t >= 1 ? target : from_ + (to_ - from_) * easeOutCubic(t));
        return;
    }
    if (totalCount_ <= 0)
        return;
    bool outside = hasEnds() && (position_ < 0 || position_ > maxPosition());
    if (outside) {
        // Beyond an end after an elastic drag: pulled back to it.
        startScroll(std::clamp(position_, 0.0f, maxPosition()), snapDuration, true);
        return;
    }
    if (velocity_ == 0)
        return;
    // Raising the rate to the frame time makes the decay independent of frame rate: at 0.03, a
    // velocity of 10 is 0.3 after one second, however many frames that took. The clamp keeps a
    // rate above 1 from speeding the motion up.
    velocity_ *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
    float next = position_ + velocity_ * dt;
    if (hasEnds() && (next < 0 || next > maxPosition())) {
        next = std::clamp(next, 0.0f, maxPosition());
        // With a threshold above 0, the zero velocity lets the check below settle the position in
        // this same frame.
        velocity_ = 0;
    }
    setPositionNotify(next);
    if (std::fabs(velocity_) < snapVelocityThreshold) {
        velocity_ = 0;
        if (snapEnabled)
            startScroll(static_cast<float>(std::lround(position_)), snapDuration, true);
        else
            onSettled.invoke(rowFor(position_));
    }
}

// Only the drag and the throw are dropped. A timed scroll keeps its state, and a later onFrame
// carries it on.
void ScrollPositionController::onDisabled() {
    dragging_ = false;
    velocity_ = 0;
}

float ScrollPositionController::viewportLength() const {
    UiRect r = UiSystem::of(world()).screenRectOf(sceneObject());
    float len = direction == ScrollDirection::Vertical ? r.size().y : r.size().x;
    // An element without size counts as length 1, which keeps the division in onDrag defined.
    return len > 0 ? len : 1.0f;
}

void ScrollPositionController::onBeginDrag(const PointerEventData&) {
    dragging_ = true;
    animating_ = false;
    velocity_ = 0;
    dragRaw_ = position_;
}

void ScrollPositionController::onDrag(const PointerEventData& event) {
    if (!dragging_)
        return;
    lastDragFrame_ = world().frameCount();
    float along = direction == ScrollDirection::Vertical ? event.delta.y : event.delta.x;
    float before = position_;
    // Dragging 100 along an element of length 500 at sensitivity 1 moves the position back by 0.2
    // rows.
    dragRaw_ -= along / viewportLength() * scrollSensitivity;
    float p = dragRaw_;
    if (hasEnds() && totalCount_ > 0) {
        float hi = maxPosition();
        if (movementType == ScrollMovement::Clamped) {
            // The limit is written back to dragRaw_ too, so turning round at an end moves the
            // position at once instead of first undoing the overshoot.
            p = dragRaw_ = std::clamp(dragRaw_, 0.0f, hi);
        } else if (p < 0) {
            p *= 0.3f; // the elastic give
        } else if (p > hi) {
            // With the last row at 9, a raw position of 10 shows as 9.3. dragRaw_ stays
            // unsoftened, so the factor is not applied again to its own result on the next event.
            p = hi + (p - hi) * 0.3f;
        }
    }
    setPositionNotify(p);
    float dt = frameDelta();
    if (dt > 0) {
        float moved = p - before;
        if (wrapAround && totalCount_ > 0) {
            // A step across the wrap is the short way round.
            float n = static_cast<float>(totalCount_);
            moved -= n * std::round(moved / n);
        }
        // Averaging with the previous value evens out jumpy pointer events: a velocity of 2 and a
        // step at 6 rows per second give 4.
        velocity_ = velocity_ * 0.5f + (moved / dt) * 0.5f;
    }
}

void ScrollPositionController::onEndDrag(const PointerEventData&) {
    dragging_ = false;
    if (!inertia)
        velocity_ = 0;
    // A remaining velocity is left to onFrame as a throw. At zero velocity onFrame would return
    // without settling, so the snap or the report has to come from here.
    if (velocity_ == 0 && totalCount_ > 0) {
        bool outside = hasEnds() && (position_ < 0 || position_ > maxPosition());
        if (outside)
            return; // pulled back in the next frame
        if (snapEnabled)
            startScroll(static_cast<float>(std::lround(position_)), snapDuration, true);
        else
            onSettled.invoke(rowFor(position_));
    }
}

void ScrollPositionController::onScroll(float steps) {
    if (totalCount_ <= 0 || dragging_ || !std::isfinite(steps))
        return;
    // Counting from the target of a running scroll lets quick wheel steps add up: heading for row
    // 5, a step of -1 leads to row 6.
    float from = animating_ ? to_ : std::round(position_);
    int row = static_cast<int>(std::lround(from - steps));
    if (wrapAround) {
        // Keep the unwrapped target so that the scroll goes the short way round.
        startScroll(static_cast<float>(row), snapDuration, true);
        return;
    }
    ScrollTo(row, snapDuration);
}

} // namespace refit
