/*
 * Shows a Slider's value by setting the anchors of a fill and a handle, and sets that value from
 * drags along the track. The value lives in the Slider on the same object; what is kept here from
 * one drag event to the next is the grab offset. Layout calls placeParts, and the drag methods
 * measure against the rectangles that the layout left.
 */
#include "platform/ui/toolkit/SliderTrack.h"

#include "platform/ui/toolkit/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace refit {

void SliderTrack::bind(TypeBuilder<SliderTrack>& t) {
    t.enumeration<SliderDirection>({{"LeftToRight", SliderDirection::LeftToRight},
                                    {"RightToLeft", SliderDirection::RightToLeft},
                                    {"BottomToTop", SliderDirection::BottomToTop},
                                    {"TopToBottom", SliderDirection::TopToBottom}})
        .field("fillRect", &SliderTrack::fillRect)
        .field("handleRect", &SliderTrack::handleRect)
        .field("direction", &SliderTrack::direction);
}

void SliderTrack::onCreate() {
    UiSystem::of(world());
}

// Static so that UiSystem can use it for a slider without a track component. Points beyond the
// track give results below 0 or above 1, which the drag code clamps before setting the slider.
float SliderTrack::fraction(const UiRect& track, SliderDirection direction, Vec2 point) {
    Vec2 f = (point - track.min) / glm::max(track.size(), Vec2(1e-6f));
    switch (direction) {
    case SliderDirection::LeftToRight:
        return f.x;
    case SliderDirection::RightToLeft:
        return 1 - f.x;
    case SliderDirection::TopToBottom:
        return f.y;
    case SliderDirection::BottomToTop:
        return 1 - f.y;
    }
    return 0;
}

void SliderTrack::placeParts() {
    Slider* slider = getComponent<Slider>();
    if (!slider)
        return;
    float t = std::clamp(slider->normalizedValue(), 0.0f, 1.0f);
    auto span = [&](RectTransform& r, float from, float to) {
        switch (direction) {
        case SliderDirection::LeftToRight:
            r.anchorMin = {from, 0};
            r.anchorMax = {to, 1};
            break;
        case SliderDirection::RightToLeft:
            r.anchorMin = {1 - to, 0};
            r.anchorMax = {1 - from, 1};
            break;
        case SliderDirection::TopToBottom:
            r.anchorMin = {0, from};
            r.anchorMax = {1, to};
            break;
        case SliderDirection::BottomToTop:
            r.anchorMin = {0, 1 - to};
            r.anchorMax = {1, 1 - from};
            break;
        }
    };
    if (RectTransform* fill = fillRect.get())
        span(*fill, 0, t);
    // Both anchors sit at the value, so the handle's anchors span no length along the direction.
    if (RectTransform* handle = handleRect.get())
        span(*handle, t, t);
}

UiRect SliderTrack::trackRect() const {
    UiSystem& ui = UiSystem::of(world());
    for (const Ref<RectTransform>* part : {&handleRect, &fillRect})
        if (RectTransform* r = part->get(); r && r->sceneObject().parent())
            return ui.screenRectOf(*r->sceneObject().parent());
    return ui.screenRectOf(sceneObject());
}

bool SliderTrack::acceptsDrag() const {
    Slider* slider = getComponent<Slider>();
    // It is the slider's switches that count here, not those of this component.
    return slider && slider->interactable && slider->isActiveAndEnabled();
}

void SliderTrack::onBeginDrag(const PointerEventData& event) {
    grabOffset_ = 0;
    if (RectTransform* handle = handleRect.get();
        handle && handle->screenRect().contains(event.pressPosition)) {
        Slider* slider = getComponent<Slider>();
        float f = fraction(trackRect(), direction, event.pressPosition);
        // A handle gripped at 0.53 while the value is 0.5 gives an offset of 0.03, so the onDrag
        // below leaves the value where it was. A press off the handle keeps offset 0 and jumps to
        // the pointer.
        grabOffset_ = slider ? f - slider->normalizedValue() : 0.0f;
    }
    onDrag(event);
}

void SliderTrack::onDrag(const PointerEventData& event) {
    Slider* slider = getComponent<Slider>();
    if (!slider)
        return;
    float t = fraction(trackRect(), direction, event.position) - grabOffset_;
    slider->setNormalizedValue(std::clamp(t, 0.0f, 1.0f));
}

} // namespace refit
