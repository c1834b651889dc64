/*
 * Keeps a pool of child objects and shows as many of them as the current line has dots. drawLine
 * works out the positions, fetches one pooled object for each, places it and hides what the
 * previous line had beyond that. clear only hides objects, so the next request can use them again.
 * The visible dots are the first shown_ entries of the pool, and both drawLine and clear rely on
 * that count.
 */
#include "platform/lines/DottedLineDrawer.h"

#include "platform/core/Log.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace refit {

namespace {
bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void requirePositive(float v, const char* what) {
    // Written as !(v > 0) so that NaN is refused too; v <= 0 would let it through.
    if (!(v > 0) || !std::isfinite(v))
        throw ConversionError(std::string("expected a ") + what + " greater than 0, found " +
                              std::to_string(v));
}
} // namespace

void DottedLineDrawer::bind(TypeBuilder<DottedLineDrawer>& t) {
    // spacing and dotSize are bound with their setters, so values set through reflection pass the
    // same checks as calls from code.
    t.field("spacing", &DottedLineDrawer::spacing, &DottedLineDrawer::setSpacing)
        .field("dotSize", &DottedLineDrawer::dotSize, &DottedLineDrawer::setDotSize)
        .field("color", &DottedLineDrawer::color)
        .property("dots", &DottedLineDrawer::dots)
        .op("drawLine", &DottedLineDrawer::drawLine)
        .op("clear", &DottedLineDrawer::clear);
}

DottedLineDrawer* DottedLineDrawer::instance(World& world) {
    return world.findComponent<DottedLineDrawer>();
}

bool DottedLineDrawer::request(World& world, const Vec3& start, const Vec3& end,
                               bool warnWhenMissing) {
    DottedLineDrawer* drawer = instance(world);
    if (!drawer) {
        if (warnWhenMissing)
            logWarning("DottedLineDrawer: no dotted-line drawer in the loaded scenes; the line is "
                       "not drawn");
        return false;
    }
    drawer->drawLine(start, end);
    return true;
}

void DottedLineDrawer::setSpacing(float spacing) {
    requirePositive(spacing, "spacing");
    spacing_ = spacing;
}

void DottedLineDrawer::setDotSize(float size) {
    requirePositive(size, "dot size");
    dotSize_ = size;
}

// Builds the mesh and material at first need. All dots share them, so one colour change in
// drawLine reaches every dot.
void DottedLineDrawer::makeSharedAssets() {
    if (mesh_)
        return;
    // An octahedron of diameter 1, scaled to the dot size by each dot's transform.
    mesh_ = std::make_shared<Mesh>();
    mesh_->name = "Dot";
    mesh_->positions = {{0.5f, 0, 0},  {-0.5f, 0, 0}, {0, 0.5f, 0},
                        {0, -0.5f, 0}, {0, 0, 0.5f},  {0, 0, -0.5f}};
    // Eight triangles: the first four meet at the +z corner, vertex 4, the last four at the -z
    // corner, vertex 5.
    mesh_->indices = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    mesh_->recalculateNormals();
    mesh_->changed();
    material_ = std::make_shared<Material>();
    material_->setName("Dot");
}

// Returns the object in the slot, or makes a new one when the slot is empty or its object is gone
// or being destroyed. The index may be at most the pool's size, since a new entry goes at the end;
// drawLine asks for 0, 1, 2 and so on.
SceneObject& DottedLineDrawer::pooledDot(std::size_t index) {
    if (index < pool_.size())
        if (SceneObject* existing = pool_[index].get(); existing && !existing->isDestroying())
            return *existing;
    makeSharedAssets();
    SceneObject& owner = sceneObject();
    SceneObject& dot = owner.scene()->createObject("Dot", &owner);
    dot.addComponent<MeshFilter>().mesh = mesh_;
    dot.addComponent<MeshRenderer>().setSharedMaterial(material_);
    // Stays hidden until drawLine has given it a size and a place.
    dot.setActive(false);
    if (index < pool_.size())
        pool_[index] = Ref<SceneObject>(dot);
    else
        pool_.emplace_back(dot);
    return dot;
}

void DottedLineDrawer::drawLine(const Vec3& start, const Vec3& end) {
    if (!finite(start) || !finite(end)) {
        if (!warnedBadPoints_)
            logWarning("DottedLineDrawer::drawLine(): \"{}\": the end points are not finite "
                       "numbers; no dots laid",
                       sceneObject().name());
        // The warning is logged once for this component, however often bad points arrive.
        warnedBadPoints_ = true;
        clear();
        return;
    }
    float length = glm::distance(start, end);
    // Intervals of the nearest spacing that divides the line evenly; at least one dot.
    double wanted = std::round(static_cast<double>(length) / spacing_);
    // Limited while still a double, because converting a value too large for std::size_t is
    // undefined. MaxDots - 1 intervals make MaxDots dots.
    std::size_t intervals =
        static_cast<std::size_t>(std::clamp(wanted, 0.0, static_cast<double>(MaxDots - 1)));
    // A line shorter than half the spacing rounds to 0 but still gets a dot at each end; only a
    // line of zero length has a single dot.
    if (length > 0 && intervals == 0)
        intervals = 1;
    dots_.clear();
    for (std::size_t i = 0; i <= intervals; ++i) {
        float t = intervals == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(intervals);
        // The last dot takes the end point itself, free of rounding error.
        dots_.push_back(i == intervals ? end : start + (end - start) * t);
    }

    makeSharedAssets();
    material_->setColor(color);
    Vec3 parentScale = sceneObject().lossyScale();
    Vec3 localSize;
    // Dots inherit the owner's scale, so it is divided out: under a scale of 2, a size of 0.004
    // becomes 0.002 locally. A scale near zero is not divided by.
    for (int a = 0; a < 3; ++a)
        localSize[a] = std::abs(parentScale[a]) > 1e-12f ? dotSize_ / parentScale[a] : dotSize_;
    for (std::size_t i = 0; i < dots_.size(); ++i) {
        SceneObject& dot = pooledDot(i);
        dot.setLocalScale(localSize);
        dot.setPosition(dots_[i]);
        if (!dot.activeSelf())
            dot.setActive(true);
    }
    // When 10 dots were shown and 4 are needed now, entries 4 to 9 are hidden.
    for (std::size_t i = dots_.size(); i < shown_ && i < pool_.size(); ++i)
        if (SceneObject* dot = pool_[i].get())
            dot->setActive(false);
    shown_ = dots_.size();
}

void DottedLineDrawer::clear() {
    dots_.clear();
    for (std::size_t i = 0; i < shown_ && i < pool_.size(); ++i)
        if (SceneObject* dot = pool_[i].get(); dot && !dot->isDestroying())
            dot->setActive(false);
    shown_ = 0;
}

void DottedLineDrawer::onFixedStep() {
    clear();
}

void DottedLineDrawer::onDisabled() {
    clear();
}

} // namespace refit
