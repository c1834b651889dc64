#pragma once
// The kiosk's reset between visitors: after the project's settings.kiosk.idleSeconds (90 by
// default; 0 never) of real time without a touch, click, pointer movement or wheel step and
// with no clip playing (a visitor watching one touches nothing), any scene but the first goes back
// to the first one, through the scene manager's fade when a manager is in charge, otherwise by
// loading it directly. The host installs it on the worlds it plays.

#include "platform/scene/World.h"

#include <string>

namespace refit {

class IdleReset : public WorldSystem {
public:
    // The language of the project now is the one each reset restores.
    explicit IdleReset(World& world)
        : world_(world), language_(world.project().settings.language) {}
    static IdleReset& install(World& world) { return world.system<IdleReset>(); }

    // Real seconds since the last touch, click or pointer movement (or since the last reset).
    double idleTime() const;

    void animate() override;

private:
    World& world_;
    double lastActivity_ = 0;
    std::string language_;
};

} // namespace refit
