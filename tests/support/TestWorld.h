#pragma once
// The headless world fixture: the platform's types registered (a subsystem's fixture registers
// its own too), the log captured quietly and cleared, a
// virtual clock stepped by the test.

#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace refit::test {

class WorldTest : public ::testing::Test {
protected:
    WorldTest();
    ~WorldTest() override;

    // One frame of dt seconds (default 1/60).
    void step(float dt = 1.0f / 60.0f) { world->step(dt); }
    void stepFrames(int frames, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i)
            world->step(dt);
    }
    void advance(double seconds, float dt = 1.0f / 60.0f) { world->advance(seconds, dt); }

    std::vector<std::string> logTexts() const { return Log::instance().texts(); }
    std::vector<std::string> logTexts(LogLevel level) const { return Log::instance().texts(level); }
    void clearLog() { Log::instance().clear(); }

    Scene& scene() { return *scene_; }
    SceneObject& createObject(const std::string& name, SceneObject* parent = nullptr) {
        return scene_->createObject(name, parent);
    }

    std::unique_ptr<World> world;

private:
    Scene* scene_ = nullptr;
};

// The assets folder of the source tree.
std::string assetsDir();

} // namespace refit::test
