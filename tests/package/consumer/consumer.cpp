// A component of another exhibit on refit's installed core: it moves its object for a second of
// frames and reports where it ended.
#include "platform/scene/Component.h"
#include "platform/scene/World.h"

#include <cstdio>

using namespace refit;

class Drift : public Component {
    REFIT_TYPE(Drift, Component)

public:
    void onFrame() override {
        Vec3 p = sceneObject().localPosition();
        p.x += world().time().deltaTime;
        sceneObject().setLocalPosition(p);
    }
};
void Drift::bind(TypeBuilder<Drift>&) {}

int main() {
    TypeRegistry::instance().add<Drift>();
    World world(".");
    SceneObject& o = world.createScene("Consumer").createObject("Mover");
    o.addComponent<Drift>();
    for (int i = 0; i < 60; ++i)
        world.step(1.0f / 60);
    std::printf("x=%.2f\n", o.localPosition().x);
    return o.localPosition().x > 0.9f ? 0 : 1;
}
