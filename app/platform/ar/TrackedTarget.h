#pragma once
// The tracking component of a target object: the target it stands for, its status, its pose as
// the camera sees it, and the handlers registered with it. The image tracker (or a script) sets
// status and pose at the start of a frame, on the main thread.

#include "platform/ar/TrackingStatus.h"
#include "platform/math/Types.h"
#include "platform/scene/Component.h"

#include <string>
#include <vector>

namespace refit {

class TargetEventHandler;

class TrackedTarget : public Component {
    REFIT_TYPE(TrackedTarget, Component)

public:
    // The target's name in the project's target folder: targets/<targetName>.json describes the
    // image and its printed width.
    std::string targetName;

    TrackingStatus status() const { return status_; }
    // Handlers hear of the change from the previous status; no-op when it is unchanged.
    void setStatus(TrackingStatus status);
    // The handler hears the current status at once, as a change from NoPose.
    void registerHandler(TargetEventHandler& handler);
    void unregisterHandler(TargetEventHandler& handler);

    // The target's placement in the AR camera's frame (x right, y up, z forward; metres). The
    // card lies in the target's x-z plane with its picture's top toward +z and its face toward
    // +y.
    bool hasPose() const { return hasPose_; }
    const Vec3& positionInCamera() const { return positionInCamera_; }
    const Quat& rotationInCamera() const { return rotationInCamera_; }
    void setPoseInCamera(const Vec3& position, const Quat& rotation);
    void clearPose() { hasPose_ = false; }

private:
    TrackingStatus status_ = TrackingStatus::NoPose;
    std::vector<Ref<TargetEventHandler>> handlers_;
    bool hasPose_ = false;
    Vec3 positionInCamera_{0};
    Quat rotationInCamera_{1, 0, 0, 0};
};

} // namespace refit
