#pragma once
// The touch handler's program-wide flags: whether exactly one finger moves, or rests, on the
// screen this frame. The mouse counts as a finger while its primary button is held.

namespace refit {

class World;

class TouchHandler {
public:
    static bool IsSingleFingerDragging(World& world);
    static bool IsSingleFingerStationary(World& world);
};

} // namespace refit
