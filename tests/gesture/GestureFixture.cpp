#include "gesture/GestureFixture.h"

#include <cmath>
#include <numbers>

namespace refit::test {

std::vector<Vec2> GestureTest::twist(float degrees) {
    float a = degrees * std::numbers::pi_v<float> / 180;
    // Screen y points down: counter-clockwise goes up the screen.
    Vec2 half{100 * std::cos(a), -100 * std::sin(a)};
    return {Vec2(640, 360) - half, Vec2(640, 360) + half};
}

} // namespace refit::test
