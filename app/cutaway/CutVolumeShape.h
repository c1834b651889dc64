#pragma once
// Shows the cutting volume of its parent object (the cutting target) at the volume's size and
// shape, so that the visitor sees what the volume will cut: a sphere of the collider's radius or
// a box of its size, around its centre. Its own object carries the MeshFilter and renderer (no
// collider), so that the target's volume and the picture of it stay apart.

#include "platform/scene/Component.h"

namespace refit {

class CutVolumeShape : public Component {
    REFIT_TYPE(CutVolumeShape, Component)

public:
    // Follows the parent's first enabled sphere or box collider; a volume of no usable size
    // (not positive, not finite) is shown as nothing, since it cuts nothing.
    void onFrame() override;
};

} // namespace refit
