#pragma once
// --track-after without a camera: every target of a scene is reported tracked a set time after
// the scene loads, as a visitor pointing the camera at the card would; the scripts written for
// the camera play unchanged.

#include "platform/scene/Connection.h"
#include "platform/scene/World.h"

namespace refit::host {

class TrackAfter {
public:
    // seconds: after each scene load (or from now for the scene already there); negative: never.
    TrackAfter(World& world, double seconds);
    // Once a frame: gives the targets their status when the time has come.
    void frame();

private:
    World& world_;
    double seconds_;
    double since_ = 0;
    bool done_ = false;
    Connection loads_;
};

} // namespace refit::host
