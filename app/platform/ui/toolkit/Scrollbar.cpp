/*
 * Converts a value from 0 to 1 into anchors for the handle, and pointer positions on the track
 * back into a value. Each write of the value passes through constrain, so it stays finite, in
 * range and on a step. UiSystem calls placeHandle during layout and supplies the track rectangle
 * that drags are measured against, so a drag relies on the latest layout.
 */
#include "platform/ui/toolkit/Scrollbar.h"

#include "platform/ui/toolkit/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace refit {

// Assigning the value field uses the quiet setter and so wakes no listener, while the SetValue
// operation notifies them.
void Scrollbar::bind(TypeBuilder<Scrollbar>& t) {
    t.enumeration<ScrollbarDirection>({{"LeftToRight", ScrollbarDirection::LeftToRight},
                                       {"RightToLeft", ScrollbarDirection::RightToLeft},
                                       {"BottomToTop", ScrollbarDirection::BottomToTop},
                                       {"TopToBottom", ScrollbarDirection::TopToBottom}})
        .field("direction", &Scrollbar::direction)
        .field("handleRect", &Scrollbar::handleRect)
        .field("size", &Scrollbar::size, &Scrollbar::setSize)
        .field("numberOfSteps", &Scrollbar::numberOfSteps, &Scrollbar::setNumberOfSteps)
        .field("value", &Scrollbar::value, &Scrollbar::setValueWithoutNotify)
        .field("onValueChanged", &Scrollbar::onValueChanged)
        .op("SetValue", &Scrollbar::setValue);
}

void Scrollbar::onCreate() {
    UiSystem::of(world());
}

float Scrollbar::constrain(float v) const {
    // A NaN would pass through the clamp, so non-finite input keeps the old value.
    if (!std::isfinite(v))
        return value_;
    v = std::clamp(v, 0.0f, 1.0f);
    // With 5 steps 0.3 becomes round(1.2) / 4 = 0.25. A single step would divide by zero and is
    // left unsnapped.
    if (steps_ > 1)
        v = std::round(v * static_cast<float>(steps_ - 1)) / static_cast<float>(steps_ - 1);
    return v;
}

void Scrollbar::setValue(float value) {
    float v = constrain(value);
    if (v == value_)
        return;
    // Stored before the listeners run, so that they read the new value from the bar.
    value_ = v;
    onValueChanged.invoke(v);
}

void Scrollbar::setValueWithoutNotify(float value) {
    value_ = constrain(value);
}

void Scrollbar::setSize(float size) {
    if (std::isfinite(size))
        size_ = std::clamp(size, 0.0f, 1.0f);
}

void Scrollbar::setNumberOfSteps(int steps) {
    steps_ = std::max(0, steps);
    value_ = constrain(value_);
}

void Scrollbar::placeHandle() {
    RectTransform* handle = handleRect.get();
    if (!handle)
        return;
    // The free part of the track is 1 - size: value 0.5 and size 0.2 give a handle from 0.4 to
    // 0.6.
    float start = value_ * (1 - size_);
    float end = start + size_;
    switch (direction) {
    case ScrollbarDirection::LeftToRight:
        handle->anchorMin = {start, 0};
        handle->anchorMax = {end, 1};
        break;
    case ScrollbarDirection::RightToLeft:
        handle->anchorMin = {1 - end, 0};
        handle->anchorMax = {1 - start, 1};
        break;
    case ScrollbarDirection::TopToBottom:
        handle->anchorMin = {0, start};
        handle->anchorMax = {1, end};
        break;
    case ScrollbarDirection::BottomToTop:
        handle->anchorMin = {0, 1 - end};
        handle->anchorMax = {1, 1 - start};
        break;
    }
}

float Scrollbar::fractionAlongTrack(Vec2 point) const {
    // The track is the handle's parent, or the bar itself.
    UiSystem& ui = UiSystem::of(world());
    const SceneObject* trackObject = &sceneObject();
    if (RectTransform* handle = handleRect.get(); handle && handle->sceneObject().parent())
        trackObject = handle->sceneObject().parent();
    UiRect track = ui.screenRectOf(*trackObject);
    // Keeps the division finite when the track has no extent, as when it has not been laid out.
    Vec2 size = glm::max(track.size(), Vec2(1e-6f));
    Vec2 f = (point - track.min) / size;
    switch (direction) {
    case ScrollbarDirection::LeftToRight:
        return f.x;
    case ScrollbarDirection::RightToLeft:
        return 1 - f.x;
    case ScrollbarDirection::TopToBottom:
        return f.y;
    case ScrollbarDirection::BottomToTop:
        return 1 - f.y;
    }
    return 0;
}

bool Scrollbar::acceptsDrag() const {
    return interactable;
}

void Scrollbar::onBeginDrag(const PointerEventData& event) {
    float f = fractionAlongTrack(event.pressPosition);
    float start = value_ * (1 - size_);
    // Pressed on the handle: it keeps its grip; on the track: the handle centres on the pointer.
    grabOffset_ = (f >= start && f <= start + size_) ? f - (start + size_ / 2) : 0.0f;
    onDrag(event);
}

void Scrollbar::onDrag(const PointerEventData& event) {
    // A handle that fills the track cannot move, and the division below would be by zero.
    if (size_ >= 1)
        return;
    float f = fractionAlongTrack(event.position) - grabOffset_;
    // Undoes placeHandle: a centre at 0.5 with size 0.2 gives 0.4 / 0.8 = 0.5.
    setValue((f - size_ / 2) / (1 - size_));
}

} // namespace refit
