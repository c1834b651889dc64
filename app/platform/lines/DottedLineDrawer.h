#pragma once
// The dotted-line drawer: one shared component in the scene that lays a row of evenly spaced
// dots between two world points on request, replacing the previous request's dots, and clears
// them at its next fixed step, so a line lasts only while it is asked for frame after frame.
// The dots are pooled child objects with a mesh renderer of a small shared dot mesh and
// material, so the renderer draws them like any mesh; dots() lists their positions.

#include "platform/math/Types.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <memory>
#include <vector>

namespace refit {

class DottedLineDrawer : public Component {
    REFIT_TYPE(DottedLineDrawer, Component)

public:
    // A request never lays more dots than this; a longer line gets wider spacing.
    static constexpr int MaxDots = 1000;

    // The drawer of the loaded scenes (the first active one in hierarchy order); nullptr when
    // there is none.
    static DottedLineDrawer* instance(World& world);
    // Asks the scene's drawer for a line. Without a drawer: false, and a warning in the log when
    // warnWhenMissing.
    static bool request(World& world, const Vec3& start, const Vec3& end,
                        bool warnWhenMissing = true);

    // Lays dots from start to end (both ends included) at the spacing nearest to `spacing`
    // that divides the line evenly, replacing the previous dots. Points that are not finite
    // lay none, with a warning.
    void drawLine(const Vec3& start, const Vec3& end);
    // Takes every dot away.
    void clear();
    // World positions of the dots of the current request, from start to end.
    const std::vector<Vec3>& dots() const { return dots_; }

    // Distance between neighbouring dots, world units; must be greater than 0.
    float spacing() const { return spacing_; }
    void setSpacing(float spacing);
    // Diameter of a dot, world units; must be greater than 0.
    float dotSize() const { return dotSize_; }
    void setDotSize(float size);
    Rgba color{1, 1, 1, 1};

    void onFixedStep() override;
    void onDisabled() override;

private:
    void makeSharedAssets();
    SceneObject& pooledDot(std::size_t index);

    float spacing_ = 0.01f;
    float dotSize_ = 0.004f;
    std::vector<Vec3> dots_;
    std::vector<Ref<SceneObject>> pool_;
    std::size_t shown_ = 0;
    std::shared_ptr<Mesh> mesh_;
    std::shared_ptr<Material> material_;
    bool warnedBadPoints_ = false;
};

} // namespace refit
