/*
 * Switches three touch gestures together on one shared root object. Creating a component stores
 * its object in the static go, and both public calls read it through setTouch. The operations
 * bound by name reach the same static calls through member wrappers.
 */
#include "specimen/SpecimenRoot.h"

#include "platform/core/Errors.h"
#include "platform/gesture/DragToMove.h"
#include "platform/gesture/PinchToScale.h"
#include "platform/gesture/TwistToRotate.h"
#include "platform/scene/SceneObject.h"

#include <fmt/format.h>

namespace refit {

namespace {
// Turns a missing gesture into a NullReference naming gesture and object, so callers need no
// check.
template <class Gesture>
Gesture& gestureOf(SceneObject& root, const char* name) {
    Gesture* g = root.getComponent<Gesture>();
    if (!g)
        throwNullReference(fmt::format("SpecimenRoot: the {} of \"{}\"", name, root.name()));
    return *g;
}
} // namespace

void SpecimenRoot::bind(TypeBuilder<SpecimenRoot>& t) {
    t.op("DisableTouch", &SpecimenRoot::disableTouchOperation)
        .op("EnableTouch", &SpecimenRoot::enableTouchOperation);
}

void SpecimenRoot::onCreate() {
    go = sceneObject();
}

void SpecimenRoot::DisableTouch() {
    setTouch(false);
}

void SpecimenRoot::EnableTouch() {
    setTouch(true);
}

void SpecimenRoot::setTouch(bool enabled) {
    SceneObject& root = *go;
    gestureOf<DragToMove>(root, "DragToMove").setEnabled(enabled);
    gestureOf<PinchToScale>(root, "PinchToScale").setEnabled(enabled);
    gestureOf<TwistToRotate>(root, "TwistToRotate").setEnabled(enabled);
}

} // namespace refit
