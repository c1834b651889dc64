#pragma once
// Keeps the main 3D view clear of the interface. On the camera's object, it reads the screen
// rectangles of the interface objects it lists (only those active, laid out and not faded out
// count) and finds the largest rectangle of the screen they leave free. Where the whole-screen
// view shows enough of the camera picture (minimumWholeShare of its width and height: not so in
// portrait) and the free rectangle enough of that view (minimumShare of the screen's width, and
// of its height), the view stays on the whole screen with its centre (Camera.viewCentre) in the
// free rectangle's middle; otherwise the view is framed into the free rectangle with the picture's
// shape (Camera.rect), the camera's clear colour around it, so that the whole picture is seen and
// nothing covers it. A real camera cannot see wider: framing shows the picture smaller instead.
// Visible parts that reach out of a listed object (a carousel cell's tag beside the list) do not
// decide the framing, but the view is placed clear of them too, framed or centred beside them.
//
// Changes ease over easeSeconds (real time); the choice is worked out again only when the
// rectangles, the screen or the picture's shape change.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/toolkit/UiRect.h"

#include <vector>

namespace refit {

class Camera;
class RectTransform;

// How the view is placed: the camera's rect (fractions of the screen from its bottom left) and
// view centre (fractions of the view).
struct ViewPlacement {
    Vec4 rect{0, 0, 1, 1};
    Vec2 viewCentre{0.5f, 0.5f};
    bool framed = false;
    friend bool operator==(const ViewPlacement&, const ViewPlacement&) = default;
};

// The free rectangle of a screen (pixels from the top left, as the UI's) that meets none of the
// obstacles and holds the largest picture of this aspect (width over height; the larger area
// among equals); the whole screen without obstacles, an empty rectangle when nothing is free
// or the screen has no size. Obstacles are clipped to the screen; empty ones are ignored.
UiRect largestFreeRect(Vec2 screen, const std::vector<UiRect>& obstacles, float aspect);

// How much of a picture of this aspect a view over the whole screen shows inside free: the
// picture fills the screen, cropped to it, and of its width and its height the smaller share
// (0..1) lies inside free. 0 for sizes or aspects that are not above 0.
float shareShownIn(Vec2 screen, const UiRect& free, float aspect);

// Whether the view is framed into free: when the whole-screen view shows less than
// minimumWholeShare of the picture's width or height (a wide picture on a tall screen), or free
// holds less than minimumShare.x of the screen's width or minimumShare.y of its height. Measuring
// the free part against the screen, not the picture, keeps a picture of another shape than the
// screen (a 4:3 camera on a 16:9 tablet) from framing a view the interface leaves room for.
bool viewIsFramed(Vec2 screen, const UiRect& free, float aspect, Vec2 minimumShare,
                  float minimumWholeShare);

// Where the view goes for a free rectangle: framed, the largest rectangle of the picture's
// aspect centred in it; else the whole screen centred on it. The whole screen centred for an
// empty free rectangle or a screen without size.
ViewPlacement placeView(Vec2 screen, const UiRect& free, float aspect, bool framed);

class ViewArea : public Component {
    REFIT_TYPE(ViewArea, Component)

public:
    // The interface objects the view keeps clear of.
    std::vector<Ref<RectTransform>> controls;
    // Below this share of the screen's width (x) or height (y) left free, the view is framed. A
    // column beside the view hides more of what it looks at than the rows above and below.
    Vec2 minimumShare{0.65f, 0.6f};
    // Below this share of the camera picture's width or height shown by the whole screen, the
    // view is framed whatever is free.
    float minimumWholeShare = 0.6f;
    // The picture's shape when the camera has no picture of its own (no AR camera): the
    // synthetic view's.
    float pictureAspect = 16.0f / 9.0f;
    float easeSeconds = 0.3f;

    // The placement the view is easing to.
    const ViewPlacement& target() const { return to_; }
    // The free rectangle found last (screen pixels from the top left).
    const UiRect& freeRect() const { return free_; }

    void onFrame() override;

private:
    void apply(Camera& camera, const ViewPlacement& placement);

    bool placed_ = false;
    std::vector<UiRect> seen_, seenOutreach_;
    Vec2 seenScreen_{0};
    float seenAspect_ = 0;
    UiRect free_;
    ViewPlacement from_, to_, now_;
    float progress_ = 1;
};

} // namespace refit
