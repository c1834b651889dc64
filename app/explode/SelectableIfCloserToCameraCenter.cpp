/*
 * Measures the angle from this object's forward direction to each listed candidate, picks the
 * smallest in a first pass, then switches the candidates and announces a change in a second pass.
 * The passes are separate because no entry can be switched before the whole list has been
 * compared. selectedIndex carries the choice from frame to frame, so an unchanged choice raises no
 * signal.
 */
#include "explode/SelectableIfCloserToCameraCenter.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace refit {

namespace {
// The angle in degrees (0 to 180) between two directions; 0 when either has no length.
float angleBetween(const Vec3& a, const Vec3& b) {
    const float lengths = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    // Written as a negation so that a NaN length also takes this exit instead of reaching the
    // division.
    if (!(lengths > 1e-15f))
        return 0;
    // Rounding can push the quotient just past 1, where acos gives NaN, hence the clamp. For
    // (0,0,1) and (1,0,1) it is 1 / 1.414 = 0.707, which gives 45 degrees.
    return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / lengths, -1.0f, 1.0f)));
}
} // namespace

void SelectableIfCloserToCameraCenter::bind(TypeBuilder<SelectableIfCloserToCameraCenter>& t) {
    t.field("notSelectableIfNotOnCenter",
            &SelectableIfCloserToCameraCenter::notSelectableIfNotOnCenter)
        .field("selectables", &SelectableIfCloserToCameraCenter::selectables)
        .field("selectedIndex", &SelectableIfCloserToCameraCenter::selectedIndex)
        .field("onNewSelection", &SelectableIfCloserToCameraCenter::onNewSelection)
        .field("onDeselection", &SelectableIfCloserToCameraCenter::onDeselection);
}

void SelectableIfCloserToCameraCenter::onFrame() {
    const SceneObject& self = sceneObject();
    const Vec3 forward = self.forward();
    const Vec3 position = self.position();
    reportedEmpty.resize(selectables.size(), false);

    // No angle exceeds 180, so even a candidate directly behind can be chosen when it is the only
    // active one.
    float best = 180;
    int chosen = -1;
    for (std::size_t i = 0; i < selectables.size(); ++i) {
        TouchSelectable* entry = selectables[i].get();
        if (!entry) {
            if (!reportedEmpty[i])
                logWarning("SelectableIfCloserToCameraCenter on \"{}\": entry {} of "
                           "selectables is empty",
                           self.name(), i);
            reportedEmpty[i] = true;
            continue;
        }
        reportedEmpty[i] = false;
        const float angle = angleBetween(forward, entry->sceneObject().position() - position);
        // Less or equal: of two entries at the same angle the later one wins.
        if (angle <= best && entry->sceneObject().activeSelf()) {
            chosen = static_cast<int>(i);
            best = angle;
        }
    }
    if (chosen < 0)
        return;

    for (std::size_t i = 0; i < selectables.size(); ++i) {
        const int index = static_cast<int>(i);
        // A listener may have destroyed an entry since the choice.
        TouchSelectable* entry = selectables[i].get();
        if (notSelectableIfNotOnCenter && entry)
            entry->setEnabled(index == chosen);
        if (index == chosen && chosen != selectedIndex) {
            if (entry)
                onNewSelection.invoke(Ref<SceneObject>(entry->sceneObject()));
            // selectedIndex still holds the old choice while both signals run. The range check
            // covers the initial -1 and a list that has since become shorter.
            if (selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) < selectables.size())
                if (TouchSelectable* previous = selectables[selectedIndex].get())
                    onDeselection.invoke(Ref<SceneObject>(previous->sceneObject()));
            selectedIndex = chosen;
        }
    }
}

} // namespace refit
