/*
 * Sets up the world that test fixtures build on, registering the platform's types before the world
 * is made.
 */
#include "support/TestWorld.h"

#include "platform/Platform.h"
#include "platform/scene/Reflection.h"

namespace refit::test {

WorldTest::WorldTest() {
    registerPlatform(TypeRegistry::instance());
    Log::instance().setEcho(false);
    Log::instance().clear();
    world = std::make_unique<World>(assetsDir());
    scene_ = &world->createScene("Test");
}

WorldTest::~WorldTest() {
    // The world goes first, so that what it may log while closing is cleared too.
    world.reset();
    Log::instance().clear();
}

std::string assetsDir() {
    return REFIT_ASSETS_DIR;
}

} // namespace refit::test
