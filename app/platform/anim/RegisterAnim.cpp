/*
 * Registers the Animator type and a loader that parses an asset's text into an AnimatorController,
 * using the path as the label in errors.
 */
#include "platform/anim/RegisterAnim.h"

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/assets/AssetStore.h"

namespace refit {

void registerAnim(TypeRegistry& registry) {
    registry.add<Animator>();
    AssetStore::registerLoader(typeid(AnimatorController),
                               [](AssetStore& store, const std::string& path) {
                                   return AnimatorController::parse(store.readText(path), path);
                               });
}

} // namespace refit
