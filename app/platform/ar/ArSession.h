#pragma once
// The AR session of a world. It reports started in the first frame after it is first used (and
// again on restart()), relays the application's pause and resume, and says whether the exhibit
// runs in the desktop emulation (a synthetic camera view and an emulated ground plane) or on a
// device camera.

#include "platform/ar/CameraDevice.h"
#include "platform/scene/Event.h"
#include "platform/scene/World.h"

namespace refit {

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

    // True in the desktop emulation; false when a camera device or a recorded feed drives it.
    bool isEmulation() const { return emulation_; }
    void setEmulation(bool emulation) { emulation_ = emulation; }

    void input() override;

private:
    World& world_;
    Connection worldPaused_;
    CameraDevice camera_;
    bool pendingStart_ = true;
    bool hasStarted_ = false;
    bool emulation_ = true;
};

} // namespace refit
