#include "motion/FacePlayer.h"

#include "motion/detail/LookRotation.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

#include <fmt/format.h>

namespace refit {

void FacePlayer::bind(TypeBuilder<FacePlayer>& t) {
    t.field("player", &FacePlayer::player);
}

void FacePlayer::onFrame() {
    SceneObject* target = player.get();
    if (!target) {
        // Every frame would repeat the same line; once per loss of the target is enough.
        if (!warned)
            logWarning("FacePlayer on \"{}\" has no player to face", sceneObject().name());
        warned = true;
        return;
    }
    warned = false;
    SceneObject& self = sceneObject();
    if (auto q = detail::lookRotation(target->position() - self.position(), {0, 1, 0}))
        self.setRotation(*q);
}

} // namespace refit
