#pragma once
// The virtual camera's path for the synthetic feed: where it stands and looks at each time, in
// the frame of the first card (the card at the origin, in the x-z plane, face up), and what
// happens to the picture then (a hand over the card, exposure changes, looking away).

#include "platform/math/Types.h"

#include <cstdint>
#include <string>

namespace refit::ar {

struct SyntheticMoment {
    Vec3 cameraPosition{0, 0.5f, -0.5f};
    Quat cameraRotation{1, 0, 0, 0}; // the camera looks along its +z, y up
    float occlusion = 0;             // share of the first card covered by a hand, 0..1
    float exposure = 1;              // gain on the picture
};

class SyntheticPath {
public:
    enum class Kind {
        // Comes to the card after a second, moves around it gently, with a hand over it, a dim
        // spell and a look away in turn in its first 30 s; after that only the gentle orbit.
        Visit,
        // Smooth random wandering around the card (seeded).
        Random,
        // Holds still above the card.
        Still,
        // The visit of a floor card: closer, looking down on it, the card filling a good part
        // of the view; a step back from 7 to 11 s shows the card at a shallow angle (the pose
        // poor), a hand, a dim spell and a look away come later; after 30 s only the orbit.
        FloorVisit,
    };
    // distance: metres from the point looked at; lookHeight: that point's height above the card.
    explicit SyntheticPath(Kind kind = Kind::Visit, std::uint32_t seed = 1, float distance = 1.1f,
                           float lookHeight = 0.08f);
    static Kind kindFromName(const std::string& name); // throws std::invalid_argument
    // The framing of a floor card's visit: distance and look height of FloorVisit.
    static constexpr float FloorDistance = 1.2f, FloorLookHeight = 0.0f;

    SyntheticMoment at(double time) const;
    Kind kind() const { return kind_; }

private:
    Kind kind_;
    float distance_;
    float lookHeight_;
    float phases_[6];
};

// The rotation of a camera at from that looks at to, its up toward world +y.
Quat lookRotation(const Vec3& from, const Vec3& to);

} // namespace refit::ar
