#pragma once
// Fits a piece to its record: writes the record's label text on both faces of the piece's label
// and fits a box collider on its own object to the world bounds of the piece's renderer, so that
// touches and rays can hit the piece.

#include "platform/render/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Text.h"
#include "records/CaillouSettings.h"

#include <memory>

namespace refit {

class CaillouSetup : public Component {
    REFIT_TYPE(CaillouSetup, Component)

public:
    Ref<MeshFilter> meshFilterReference;
    // Its world bounds size the collider; it may sit on another object than this component.
    Ref<MeshRenderer> meshRendererReference;
    Ref<Text> labelTextFrontReference;
    Ref<Text> labelTextBackReference;

    // Writes the record's label text on the front, then the back face; finds or adds the box
    // collider of this object; logs the renderer's world extents (" Rend size"); centres the
    // collider and sizes it to the extents divided by this object's world scale (half the
    // renderer's world size, in local units); logs the size read back (" Box size"). Stops with a
    // NullReference at the first empty reference (what was done before stays done). On an axis
    // where this object's world scale is 0 the division has no result: that size component is
    // 0 and a warning names the axis.
    void Setup(std::shared_ptr<CaillouSettings> caillouSettings);
};

} // namespace refit
