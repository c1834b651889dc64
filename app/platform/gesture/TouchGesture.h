#pragma once
// The base of the touch gestures (DragToMove, PinchToScale, TwistToRotate): a component that
// moves, scales or turns its own object while exactly requiredFingers fingers touch the screen,
// none of which went down on the UI. Its settings are scene data; its enabled switch turns it off
// and on with its settings unchanged.
//
// A gesture works with a camera: camera when set, else the main camera. It acts only while that
// camera is enabled on an active object, so a gesture bound to a view's own camera rests while
// the view is closed. Without any camera it does nothing and says so once in the log.

#include "platform/math/Types.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <vector>

namespace refit {

class Camera;
struct Touch;

class TouchGesture : public Component {
    REFIT_TYPE(TouchGesture, Component)

public:
    // The gesture acts only while exactly this many fingers touch.
    int requiredFingers = 1;
    // The camera the gesture works with; empty: the main camera.
    Ref<Camera> camera;
    // A factor on the gesture's effect (1: the object follows the fingers).
    float sensitivity = 1;
    // When true the gesture acts only while its object's TouchSelectable is selected.
    bool onlyWhenSelected = false;

    // Whether the gesture acted in this frame.
    bool isActing() const { return acting_; }

    void onFrame() final;
    void onEnabled() override;
    void onDisabled() override;

protected:
    // One frame of the gesture: the fingers (required count, in touch order), each with its
    // position now and in the previous frame, and the camera it works with.
    struct Finger {
        Vec2 position{0};
        Vec2 previous{0};
    };
    virtual void act(const std::vector<Finger>& fingers, const Camera& camera) = 0;

private:
    bool acting_ = false;
    bool reportedNoCamera_ = false;
};

} // namespace refit
