/*
 * Runs ScrollTexture on renderers that share a material and on one that has none, and reads the
 * result from the material's texture offset or from the log.
 */
#include "motion/ScrollTexture.h"

#include "motion/MotionTest.h"
#include "platform/render/MeshRenderer.h"

namespace refit::test {
namespace {

class ScrollTextureTest : public MotionTest {
protected:
    // The material is set as the shared one, so several objects can be given the same instance.
    SceneObject& scroller(const std::string& name, std::shared_ptr<Material> material, Vec2 speed) {
        auto& o = createObject(name);
        o.addComponent<MeshRenderer>().setSharedMaterial(std::move(material));
        o.addComponent<ScrollTexture>().speed = speed;
        return o;
    }
};

TEST_F(ScrollTextureTest, ObjectsSharingAMaterialEachAddTheirStepToTheSameOffset) {
    auto water = std::make_shared<Material>();
    auto& a = scroller("A", water, {0.1f, 0});
    auto& b = scroller("B", water, {0.1f, 0});
    auto other = std::make_shared<Material>();
    scroller("C", other, {0, -0.25f});
    advance(1.0, 0.25f);
    // One second at 0.1 per second from each of the two objects: 0.1 + 0.1 = 0.2.
    EXPECT_NEAR(water->textureOffset("_MainTex").x, 0.2f, 1e-5f);
    EXPECT_NEAR(water->textureOffset("_MainTex").y, 0.0f, 1e-6f);
    EXPECT_NEAR(other->textureOffset("_MainTex").y, -0.25f, 1e-5f);
    // The shared material itself, no copy per renderer.
    EXPECT_FALSE(a.getComponent<MeshRenderer>()->hasOwnMaterials());
    EXPECT_FALSE(b.getComponent<MeshRenderer>()->hasOwnMaterials());
}

TEST_F(ScrollTextureTest, ComesWithARendererAndARendererWithoutMaterialIsAnError) {
    auto& o = createObject("Bare");
    o.addComponent<ScrollTexture>().speed = {1, 1};
    // The test added no renderer itself; it came along with the ScrollTexture.
    ASSERT_NE(o.getComponent<MeshRenderer>(), nullptr);
    stepFrames(2);
    auto errors = logTexts(LogLevel::Error);
    // One error for each of the two frames: the failing component keeps being called.
    ASSERT_EQ(errors.size(), 2u);
    // Finding the text at position 0 means that the message starts with it.
    EXPECT_EQ(errors[0].rfind("NullReferenceError in ScrollTexture.onFrame", 0), 0u) << errors[0];
}

} // namespace
} // namespace refit::test
