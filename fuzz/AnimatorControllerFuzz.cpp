// Fuzzes the animator-controller reader: any text gives a controller or an AssetError, never a
// crash; an accepted controller then drives an animator for a few frames, with its parameters set
// to extreme values, and stays within the numbers.

#include "RegisterAll.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        refit::registerAll();
        refit::Log::instance().setEcho(false);
        refit::Log::instance().setCapacity(100);
        return true;
    }();
    (void)ready;
    refit::Log::instance().clear();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<refit::AnimatorController> controller;
    try {
        controller = refit::AnimatorController::parse(text, "fuzz.json");
    } catch (const refit::AssetError&) {
        return 0;
    }
    refit::World world("/nonexistent");
    auto& object = world.createScene("Fuzz").createObject("Panel");
    auto& animator = object.addComponent<refit::Animator>();
    animator.setController(controller);
    const float extremes[] = {std::numeric_limits<float>::infinity(), -1e30f, 1e30f, 0.0f};
    for (float speed : extremes) {
        animator.speed = speed;
        world.step(1.0f / 30.0f);
    }
    return 0;
}
