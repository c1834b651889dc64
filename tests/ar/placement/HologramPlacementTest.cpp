// The hologram on the floor: its scale on a device and in the emulation, the preview and the
// placed look, moving it with one finger over the floor only, the indicators, anchors, reset,
// the anchor stages of the content positioning, and a tap on the emulated floor placing it.

#include "ui/UiFixture.h"

#include "cutaway/HologramManager.h"
#include "cutaway/HologramPlacement.h"
#include "cutaway/RegisterPlacement.h"
#include "platform/ar/ArSession.h"
#include "platform/core/Errors.h"
#include "platform/ar/GroundPlane.h"
#include "platform/ar/ground/GroundPlaneUI.h"
#include "platform/ar/ground/PlaneFinder.h"
#include "platform/ar/ground/RegisterAr.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"

#include <cmath>

namespace refit::test {
namespace {

// The floor scene's pieces, built in code on a scene: a camera looking down at the floor, the
// floor slab, the model with its placement, the ground-plane interface with a button, the plane
// finder with its content positioning, two anchor stages and the manager.
struct Rig {
    Rig(World& world, Scene& scene) : world(world) {
        Graphics::of(world).setScreenSize(1280, 720);
        Input::of(world).setScreenSize({1280, 720});
        SceneObject& eye = scene.createObject("AR Camera");
        eye.setPosition({0, 1.5f, -2});
        eye.setRotation(glm::angleAxis(std::atan2(1.5f, 2.0f), Vec3(1, 0, 0)));
        Camera& c = eye.addComponent<Camera>();
        c.isMain = true;
        c.nearClipPlane = 0.05f;
        floor = &scene.createObject("Floor");
        BoxCollider& slab = floor->addComponent<BoxCollider>();
        slab.size = {20, 0.02f, 20};
        slab.center = {0, -0.01f, 0};
        model = &scene.createObject("Hologram");
        model->setPosition({0.5f, 0, 0.5f});
        renderer = &model->addComponent<MeshRenderer>();
        model->addComponent<BoxCollider>().size = {0.3f, 0.6f, 0.3f};
        placement = &model->addComponent<HologramPlacement>();
        placement->Floor = floor;
        placement->m_TranslationIndicator = &scene.createObject("Move Indicator");
        placement->m_RotationIndicator = &scene.createObject("Turn Indicator");
        placement->opaqueMaterials = {std::make_shared<Material>()};
        placement->transparentMaterials = {std::make_shared<Material>(),
                                           std::make_shared<Material>()};
        placement->meshRenderer = renderer;
        SceneObject& canvas = scene.createObject("Ground Plane UI");
        canvas.addComponent<Canvas>();
        ui = &canvas.addComponent<GroundPlaneUI>();
        SceneObject& b = scene.createObject("Reset Button", &canvas);
        auto& r = b.addComponent<RectTransform>();
        r.anchorMin = r.anchorMax = {0, 0};
        r.pivot = {0, 0};
        r.anchoredPosition = {20, 600};
        r.sizeDelta = {200, 100};
        b.addComponent<Image>();
        b.addComponent<Button>();
        finder = &scene.createObject("Plane Finder");
        positioning = &finder->addComponent<ContentPositioning>();
        finder->addComponent<PlaneFinder>();
        for (const char* name : {"Anchor A", "Anchor B"})
            anchors.push_back(&scene.createObject(name).addComponent<AnchorStage>());
        manager = &scene.createObject("Manager").addComponent<HologramManager>();
        manager->PlaneFinder = finder;
        manager->anchors = {anchors[0], anchors[1]};
    }

    void start(bool emulation) {
        ArSession::of(world).setEmulation(emulation);
        world.step(1.0f / 60);
    }
    // The screen point (top left, y down) where a world point is drawn.
    Vec2 screenOf(const Vec3& p) {
        Vec3 s = Camera::main(world)->worldToScreenPoint(p);
        return {s.x, 720 - s.y};
    }

    World& world;
    SceneObject* floor;
    SceneObject* model;
    SceneObject* finder;
    MeshRenderer* renderer;
    HologramPlacement* placement;
    GroundPlaneUI* ui;
    ContentPositioning* positioning;
    HologramManager* manager;
    std::vector<AnchorStage*> anchors;
};

class HologramPlacementTest : public UiTest {
protected:
    HologramPlacementTest() : rig((registerAll(), *world), scene()) {}
    static void registerAll() {
        registerAr(TypeRegistry::instance());
        registerPlacement(TypeRegistry::instance());
    }
    Vec2 screenOf(const Vec3& p) { return rig.screenOf(p); }
    Rig rig;
};

TEST_F(HologramPlacementTest, ScaleAndFloorDependOnTheEmulation) {
    struct Case {
        bool emulation;
        float productSize, scale;
        bool floorActive;
    } cases[] = {{false, 0.65f, 0.65f, true},
                 {true, 0.65f, 0.1f, false},
                 {true, 2, 0.1f, false},
                 {false, 1.5f, 1.5f, true}};
    for (const Case& c : cases) {
        World w(assetsDir());
        Rig fresh(w, w.createScene("Floor"));
        fresh.placement->ProductSize = c.productSize;
        fresh.start(c.emulation);
        EXPECT_EQ(fresh.model->localScale(), Vec3(c.scale)) << c.emulation << " " << c.productSize;
        EXPECT_EQ(fresh.floor->activeSelf(), c.floorActive);
        // The emulation brings its own floor for the content positioning.
        EXPECT_EQ(w.findObject(GroundPlane::EmulatorPlaneName) != nullptr, c.emulation);
    }
}

TEST_F(HologramPlacementTest, PreviewTurnsToTheVisitorSeeThroughAndPlacedStandsAtItsAnchor) {
    rig.start(false);
    EXPECT_EQ(rig.renderer->sharedMaterials(), rig.placement->transparentMaterials);
    // Facing the camera horizontally.
    Vec3 toCamera = Vec3(0, 1.5f, -2) - rig.model->position();
    toCamera.y = 0;
    EXPECT_NEAR(glm::dot(rig.model->forward(), glm::normalize(toCamera)), 1, 1e-4);
    EXPECT_FALSE(rig.placement->m_TranslationIndicator->activeSelf());
    EXPECT_FALSE(rig.placement->m_RotationIndicator->activeSelf());

    rig.anchors[1]->sceneObject().setPosition({-0.4f, 0, 0.8f});
    rig.placement->SetProductAnchor(&rig.anchors[1]->sceneObject());
    EXPECT_TRUE(rig.placement->IsPlaced());
    EXPECT_EQ(rig.model->parent(), &rig.anchors[1]->sceneObject());
    EXPECT_NEAR(glm::length(rig.model->position() - Vec3(-0.4f, 0, 0.8f)), 0, 1e-5);
    step();
    EXPECT_EQ(rig.renderer->sharedMaterials(), rig.placement->opaqueMaterials);

    // Reset: world origin, no local turn, the start scale; still placed and attached.
    rig.model->setLocalScale(Vec3(3));
    rig.placement->Reset();
    EXPECT_NEAR(glm::length(rig.model->position()), 0, 1e-5);
    EXPECT_NEAR(glm::length(rig.model->localEulerAngles()), 0, 1e-4);
    EXPECT_EQ(rig.model->localScale(), Vec3(0.65f));
    EXPECT_TRUE(rig.placement->IsPlaced());
    EXPECT_EQ(rig.model->parent(), &rig.anchors[1]->sceneObject());

    rig.placement->SetProductAnchor({});
    EXPECT_FALSE(rig.placement->IsPlaced());
    EXPECT_EQ(rig.model->parent(), nullptr);
}

TEST_F(HologramPlacementTest, OneFingerSlidesThePlacedModelOverTheFloorOnly) {
    rig.start(false);
    rig.placement->SetProductAnchor(&rig.anchors[0]->sceneObject());
    step();
    Vec3 before = rig.model->position();
    struct Case {
        const char* what;
        Vec2 from, to;
        bool moves, indicator;
    } cases[] = {
        // From the floor to another floor point: the model follows to the hit point.
        {"floor", screenOf({-1, 0, 1}), screenOf({0.8f, 0, 1.5f}), true, true},
        // Starting on the interface's button: never moves, no indicator.
        {"button", {100, 650}, screenOf({1, 0, 2}), false, false},
        // Ending over the model's own collider: the ray hits the model, not the floor.
        {"model", screenOf({-1, 0, 1}), screenOf(Vec3(0, 0.2f, 0)), false, true},
    };
    for (const Case& c : cases) {
        rig.model->setPosition(before);
        input().touchDown(1, c.from);
        step();
        input().touchMove(1, c.to);
        step();
        bool indicator = rig.placement->m_TranslationIndicator->activeSelf();
        input().touchUp(1);
        step();
        EXPECT_EQ(glm::length(rig.model->position() - before) > 0.01f, c.moves) << c.what;
        EXPECT_EQ(indicator, c.indicator) << c.what;
    }
    // The floor case put it where the ray met the floor, at the floor's height.
    rig.model->setPosition(before);
    Vec3 target{0.3f, 0, 1.2f};
    input().touchDown(1, screenOf({-1, 0, 1}));
    step();
    input().touchMove(1, screenOf(target));
    step();
    EXPECT_NEAR(glm::length(rig.model->position() - target), 0, 0.01f);
    input().touchUp(1);
    step();

    // Fingers: two show the turn indicator; three show neither.
    for (int fingers : {2, 3}) {
        for (int f = 0; f < fingers; ++f)
            input().touchDown(f + 1, {400.0f + 100 * f, 300});
        step();
        EXPECT_EQ(rig.placement->m_RotationIndicator->activeSelf(), fingers == 2) << fingers;
        EXPECT_FALSE(rig.placement->m_TranslationIndicator->activeSelf()) << fingers;
        for (int f = 0; f < fingers; ++f)
            input().touchUp(f + 1);
        step();
    }
}

TEST_F(HologramPlacementTest, ATapOnTheEmulatedFloorPlacesTheModelUnderTheChosenAnchor) {
    rig.positioning->onContentPlaced.addListener(
        [this](Ref<SceneObject> anchor) { rig.placement->SetProductAnchor(anchor); });
    rig.start(true);
    rig.manager->SetAnchor(1);
    EXPECT_EQ(rig.manager->selectedAnchor, 1);
    EXPECT_EQ(rig.positioning->anchorStage.get(), rig.anchors[1]);
    Vec3 spot{0.6f, 0, 0.9f};
    click(screenOf(spot));
    ASSERT_TRUE(rig.placement->IsPlaced());
    EXPECT_TRUE(rig.anchors[1]->isPinned());
    EXPECT_EQ(rig.model->parent(), &rig.anchors[1]->sceneObject());
    EXPECT_NEAR(glm::length(rig.model->position() - spot), 0, 0.01f);
    // In the emulation the mouse held slides it over the emulation's floor.
    Vec3 next{-0.5f, 0, 1.4f};
    input().pointerDown(screenOf({1, 0, 2}));
    step();
    input().pointerMove(screenOf(next));
    step();
    input().pointerUp(screenOf(next));
    step();
    EXPECT_NEAR(glm::length(rig.model->position() - next), 0, 0.01f);

    // An anchor index outside the array stops with an error; the index is kept.
    EXPECT_THROW(rig.manager->SetAnchor(5), EngineError);
    EXPECT_EQ(rig.manager->selectedAnchor, 5);
    EXPECT_EQ(rig.positioning->anchorStage.get(), rig.anchors[1]);
}

} // namespace
} // namespace refit::test
