#pragma once
// The AR tracking engine as the exhibit sees it: tracked targets with a status, the handler base
// that shows a target's subtree when it is found and hides it when lost, the session's started
// and paused callbacks, and the camera device's focus modes. Statuses come from a source behind
// this interface: scripts and tests now, the image tracker later.

#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "platform/scene/World.h"

#include <set>
#include <vector>

namespace refit {

enum class TrackingStatus {
    NoPose = 0,
    Limited = 1,
    Detected = 2,
    Tracked = 3,
    ExtendedTracked = 4
};

class TargetEventHandler;

// The tracking component of a target object: its status and the handlers registered with it.
class TrackedTarget : public Component {
    REFIT_TYPE(TrackedTarget, Component)

public:
    std::string targetName;

    TrackingStatus status() const { return status_; }
    // Called by the status source; handlers hear of the change from the previous status.
    void setStatus(TrackingStatus status);
    // The handler hears the current status at once, as a change from NoPose.
    void registerHandler(TargetEventHandler& handler);
    void unregisterHandler(TargetEventHandler& handler);

private:
    TrackingStatus status_ = TrackingStatus::NoPose;
    std::vector<Ref<TargetEventHandler>> handlers_;
};

// The standard handler base: registers with the target on its object at its first frame and
// unregisters when destroyed. Detected, tracked and extended-tracked call the found operation,
// every other status the lost one. Both are overridable.
class TargetEventHandler : public Component {
    REFIT_TYPE(TargetEventHandler, Component)

public:
    void onFirstFrame() override;
    void onDestroyed() override;

    virtual void onStatusChanged(TrackingStatus previous, TrackingStatus status);
    // Found: enables every renderer, collider and canvas in the subtree, inactive objects
    // included.
    virtual void trackingFound();
    // Lost: disables them.
    virtual void trackingLost();

protected:
    void setSubtreeVisible(bool visible);

private:
    Ref<TrackedTarget> target_;
};

enum class FocusMode { Normal = 0, TriggerAuto = 1, ContinuousAuto = 2, Infinity = 3, Macro = 4 };

// The device camera. Setting a mode that the device does not support is refused and the
// previous mode kept.
class CameraDevice {
public:
    FocusMode focusMode() const { return mode_; }
    bool setFocusMode(FocusMode mode);
    void setSupportedModes(std::set<FocusMode> modes) { supported_ = std::move(modes); }
    const std::set<FocusMode>& supportedModes() const { return supported_; }

private:
    FocusMode mode_ = FocusMode::Normal;
    std::set<FocusMode> supported_{FocusMode::Normal, FocusMode::TriggerAuto,
                                   FocusMode::ContinuousAuto, FocusMode::Infinity};
};

// The AR session of a world. It reports started in the first frame after it is first used (and
// again on restart()), and relays the application's pause and resume.
class ArSession : public WorldSystem {
public:
    explicit ArSession(World& world);
    static ArSession& of(World& world) { return world.system<ArSession>(); }

    Event<ArSession> started;
    Event<ArSession, bool> paused;

    CameraDevice& cameraDevice() { return camera_; }
    bool hasStarted() const { return hasStarted_; }
    // Reports started again at the next frame (the engine was stopped and started).
    void restart() { pendingStart_ = true; }

    void input() override;

private:
    World& world_;
    Connection worldPaused_;
    CameraDevice camera_;
    bool pendingStart_ = true;
    bool hasStarted_ = false;
};

} // namespace refit
