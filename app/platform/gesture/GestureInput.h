#pragma once
// The touches that gestures and collider drags see, per world and frame: the input system's
// touches, each marked with whether it went down on the UI (such a finger belongs to the UI for
// as long as it touches). Its input phase runs after the input system's; the UI's layout it
// reads is the latest one.

#include "platform/input/Input.h"
#include "platform/scene/World.h"

#include <unordered_map>
#include <vector>

namespace refit {

class GestureInput : public WorldSystem {
public:
    explicit GestureInput(World& world);
    static GestureInput& of(World& world) { return world.system<GestureInput>(); }

    // The fingers on the screen this frame that did not go down on the UI (not those that
    // ended), in touch order.
    const std::vector<Touch>& fingers() const { return fingers_; }
    // Every finger on the screen this frame, those on the UI included.
    int fingersOnScreen() const { return onScreen_; }

    void input() override;

private:
    World& world_;
    std::vector<Touch> fingers_;
    std::unordered_map<int, bool> onUi_; // finger id -> went down on the UI
    int onScreen_ = 0;
};

} // namespace refit
