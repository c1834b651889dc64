#include "platform/ar/cv/SyntheticPath.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace refit::ar {

Quat lookRotation(const Vec3& from, const Vec3& to) {
    Vec3 f = glm::normalize(to - from);
    Vec3 up{0, 1, 0};
    if (std::abs(glm::dot(f, up)) > 0.999f)
        up = {0, 0, 1};
    Vec3 right = glm::normalize(glm::cross(up, f));
    Vec3 u = glm::cross(f, right);
    glm::mat3 m(right, u, f);
    return glm::normalize(glm::quat_cast(m));
}

SyntheticPath::SyntheticPath(Kind kind, std::uint32_t seed, float distance, float lookHeight)
    : kind_(kind), distance_(distance), lookHeight_(lookHeight) {
    std::mt19937 engine(seed);
    for (float& p : phases_)
        p = static_cast<float>(engine() / 4294967296.0 * 6.2831853);
}

SyntheticPath::Kind SyntheticPath::kindFromName(const std::string& name) {
    if (name == "visit")
        return Kind::Visit;
    if (name == "random")
        return Kind::Random;
    if (name == "still")
        return Kind::Still;
    throw std::invalid_argument("unknown synthetic path \"" + name +
                                "\" (expected visit, random or still)");
}

namespace {
float smooth(float x) {
    x = x < 0 ? 0 : x > 1 ? 1 : x;
    return x * x * (3 - 2 * x);
}
// The visits' events (looking away, a hand, a dim spell) happen in their first 30 s only: a
// visit that lingers, such as one waiting for the idle reset, then keeps the calm orbit instead
// of losing the card again every half minute.
float eventTime(float t) {
    return std::min(t, 30.0f);
}
// 0 outside [a, b], 1 inside, with ramps of length r.
float window(float t, float a, float b, float r) {
    return smooth((t - a) / r) * (1 - smooth((t - b) / r));
}
} // namespace

SyntheticMoment SyntheticPath::at(double time) const {
    SyntheticMoment m;
    auto t = static_cast<float>(time);
    // Orbit: azimuth around the card (0: standing at its bottom edge), elevation above it.
    float azimuth = 0, elevation = 50, distance = distance_;
    Vec3 lookAt{0, lookHeight_, 0};
    if (kind_ == Kind::Still) {
        // Nothing moves.
    } else if (kind_ == Kind::Random) {
        azimuth = 35 * std::sin(0.21f * t + phases_[0]) + 12 * std::sin(0.53f * t + phases_[1]);
        elevation =
            52 + 12 * std::sin(0.17f * t + phases_[2]) + 4 * std::sin(0.71f * t + phases_[3]);
        distance = distance_ * (1 + 0.25f * std::sin(0.13f * t + phases_[4]));
        lookAt += Vec3(0.04f * std::sin(0.9f * t + phases_[5]), 0, 0.03f * std::cos(0.7f * t)) *
                  distance_;
    } else if (kind_ == Kind::FloorVisit) {
        float c = eventTime(t);
        azimuth = 25 * std::sin(0.22f * t) + 4 * std::sin(1.1f * t);
        elevation = 58 + 6 * std::sin(0.19f * t);
        distance = distance_ * (1 + 0.1f * std::sin(0.31f * t));
        // Stepping back to see the hologram whole: the card lies far and flat in the view.
        float back = window(c, 7, 11, 1.2f);
        elevation += (15 - elevation) * back;
        distance *= 1 + 0.25f * back;
        float away = std::max(1 - smooth((c - 0.4f) / 0.8f), window(c, 24, 27, 0.6f));
        lookAt += Vec3(1.9f * away, 0, 0.8f * away) * distance_;
        m.occlusion = 0.45f * window(c, 15, 17, 0.4f);
        m.exposure = 1 - 0.55f * window(c, 19, 21.5f, 0.8f);
    } else {
        float c = eventTime(t);
        azimuth = 20 * std::sin(0.25f * t) + 4 * std::sin(1.3f * t);
        elevation = 50 + 8 * std::sin(0.19f * t);
        distance = distance_ * (1 + 0.12f * std::sin(0.31f * t));
        // Looking away at the start (the visitor has not yet aimed) and from 22 to 25 s.
        float away = std::max(1 - smooth((c - 0.4f) / 0.8f), window(c, 22, 25, 0.6f));
        lookAt += Vec3(1.9f * away, 0, 0.8f * away) * distance_;
        m.occlusion = 0.45f * window(c, 12, 14.5f, 0.4f);
        m.exposure = 1 - 0.55f * window(c, 17, 19.5f, 0.8f);
    }
    float a = glm::radians(azimuth), e = glm::radians(elevation);
    m.cameraPosition =
        Vec3(std::sin(a) * std::cos(e), std::sin(e), -std::cos(a) * std::cos(e)) * distance +
        Vec3(0, lookHeight_, 0);
    m.cameraRotation = lookRotation(m.cameraPosition, lookAt);
    return m;
}

} // namespace refit::ar
