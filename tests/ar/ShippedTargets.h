#pragma once
// The project's printed specimen card, loaded once per test program: its features take a while
// to prepare, and every tracker test looks for the same card.

#include "platform/ar/cv/PlanarTarget.h"
#include "platform/assets/AssetStore.h"

namespace refit::test {

inline const ar::PlanarTarget& specimenCard() {
    static ar::PlanarTarget target = [] {
        AssetStore assets(REFIT_ASSETS_DIR);
        return ar::loadTarget(assets, "specimen-card");
    }();
    return target;
}

} // namespace refit::test
