/*
 * Exercises PlaneCutView through a stepped world. A test builds the model, sets the view's fields
 * and then runs one fixedStep, the frame in which the view marks the model's pieces Cuttable and
 * puts its trigger volume on the target. Fields changed after that step no longer choose the
 * volume, so the order of setup and step matters. Later tests call SetCuttingDistance on a running
 * view, take the target away, and toggle two views that share the static canCut.
 */
#include "cutaway/PlaneCutView.h"

#include "cutaway/CutawayTest.h"
#include "platform/core/Errors.h"

namespace refit::test {
namespace {

class PlaneCutViewTest : public CutawayTest {};

TEST_F(PlaneCutViewTest, TheDefaultsGiveTheTargetAKinematicSphereTriggerOfRadiusHalf) {
    buildModel();
    // An inactive object of the model gets nothing, now or later.
    auto& stored = addPiece(*model, "Stored", {0, 5, 0});
    stored.setActive(false);
    fixedStep();

    auto* body = target->getComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(body->useGravity);
    auto colliders = target->getComponents<Collider>();
    // Asked for by the base class, so a leftover volume of another shape would be counted too.
    ASSERT_EQ(colliders.size(), 1u);
    auto* sphere = dynamic_cast<SphereCollider*>(colliders[0]);
    ASSERT_NE(sphere, nullptr);
    EXPECT_FLOAT_EQ(sphere->radius, 0.5f);
    EXPECT_TRUE(sphere->isTrigger);
    // The whole list is compared, spelling included: a second info line fails as well.
    EXPECT_EQ(logTexts(LogLevel::Info), std::vector<std::string>{"ADDING SPHERE CLLIDER"});

    for (SceneObject* p : pieces)
        EXPECT_EQ(p->getComponents<Cuttable>().size(), 1u) << p->name();
    // The piece is active for a whole further step and still gets no Cuttable, which shows that
    // the view does not go over the model again after its first frame.
    stored.setActive(true);
    fixedStep();
    EXPECT_EQ(stored.getComponent<Cuttable>(), nullptr);
}

TEST_F(PlaneCutViewTest, TheShapeDecidesTheVolumeAndTheLog) {
    struct Case {
        PlaneCutView::CutType shape;
        float distance;
        Vec3 boxSize;    // when a box is expected
        float radius;    // when a sphere is expected
        const char* log; // nullptr: nothing logged
    };
    // The distance is a box's full size but a sphere's radius: 2 gives a box of Vec3(2) and a
    // sphere 4 across. The value 7 matches neither shape and must leave the carrier without a
    // volume.
    const Case cases[] = {
        {PlaneCutView::CutType::Box, 2, Vec3(2), 0, nullptr},
        {PlaneCutView::CutType::Sphere, 2, Vec3(0), 2, "ADDING SPHERE CLLIDER"},
        {PlaneCutView::CutType::Box, 0.5f, Vec3(0.5f), 0, nullptr},
        {static_cast<PlaneCutView::CutType>(7), 1, Vec3(0), 0, "NOT IN BOUCLE"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        // A fresh carrier and view for each case, as a view picks its volume just once, in its
        // first frame.
        auto& carrier = createObject("Carrier");
        auto& root = createObject("Root");
        auto& view = root.addComponent<PlaneCutView>();
        view.target = carrier;
        view.colliderShape = c.shape;
        view.cuttingDistance = c.distance;
        // Cleared after the setup and before the step, so that the comparison below sees this
        // case's lines alone.
        clearLog();
        fixedStep();
        auto* box = carrier.getComponent<BoxCollider>();
        auto* sphere = carrier.getComponent<SphereCollider>();
        if (c.shape == PlaneCutView::CutType::Box) {
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->size, c.boxSize);
            EXPECT_TRUE(box->isTrigger);
            EXPECT_EQ(sphere, nullptr);
        } else if (c.shape == PlaneCutView::CutType::Sphere) {
            ASSERT_NE(sphere, nullptr);
            EXPECT_FLOAT_EQ(sphere->radius, c.radius);
            EXPECT_EQ(box, nullptr);
        } else {
            EXPECT_EQ(carrier.getComponent<Collider>(), nullptr);
        }
        auto info = logTexts(LogLevel::Info);
        EXPECT_EQ(info, c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{});
        carrier.destroy();
        root.destroy();
        fixedStep();
    }
}

TEST_F(PlaneCutViewTest, ATargetWithASolidVolumeKeepsOnlyTheNewTrigger) {
    auto& view = buildModel();
    view.colliderShape = PlaneCutView::CutType::Box;
    // Its size of 3 differs from the default distance of 0.5, so the size checked at the end tells
    // which of the two boxes survived. The reference must not be used after the step, which
    // removes the component.
    auto& solid = target->addComponent<BoxCollider>();
    solid.size = Vec3(3);
    fixedStep(); // the first frame replaces it; the old one goes at the end of the frame
    auto colliders = target->getComponents<Collider>();
    ASSERT_EQ(colliders.size(), 1u);
    EXPECT_TRUE(colliders[0]->isTrigger);
    EXPECT_EQ(static_cast<BoxCollider*>(colliders[0])->size, Vec3(0.5f));
}

TEST_F(PlaneCutViewTest, SetCuttingDistanceStoresAndResizesTheVolumeOfTheCurrentShape) {
    auto& view = buildModel();
    view.colliderShape = PlaneCutView::CutType::Box;
    // Before the first frame there is no volume: only stored, and the new volume takes it.
    view.SetCuttingDistance(2);
    EXPECT_FLOAT_EQ(view.cuttingDistance, 2);
    fixedStep();
    // Kept for the rest of the test: the checks below hold only if resizing changes this same
    // collider rather than replacing it.
    auto* box = target->getComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size, Vec3(2));

    struct Case {
        float distance;
        Vec3 size;
    };
    // Negative values are handed to the volume unchanged (the physics refuses them and says so).
    for (Case c : {Case{0.8f, Vec3(0.8f)}, Case{-1, Vec3(-1)}, Case{3, Vec3(3)}}) {
        view.SetCuttingDistance(c.distance);
        EXPECT_FLOAT_EQ(view.cuttingDistance, c.distance);
        EXPECT_EQ(box->size, c.size);
    }

    // A changed shape without a new first frame: no sphere to resize, the box stays.
    view.colliderShape = PlaneCutView::CutType::Sphere;
    view.SetCuttingDistance(0.25f);
    EXPECT_FLOAT_EQ(view.cuttingDistance, 0.25f);
    // 3 is the size left by the last case of the loop; 0.25 was stored without reaching the box.
    EXPECT_EQ(box->size, Vec3(3));
    EXPECT_EQ(target->getComponent<SphereCollider>(), nullptr);
}

TEST_F(PlaneCutViewTest, WithoutATargetThePiecesAreReadyAndTheErrorNamesTheTarget) {
    auto& view = buildModel();
    view.target = nullptr;
    fixedStep();
    auto errors = logTexts(LogLevel::Error);
    // In a step the failure ends up as one logged error, whereas the direct call below throws to
    // its caller.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("PlaneCutView on \"Model\": the target that carries the cutting "
                             "volume"),
              std::string::npos)
        << errors[0];
    // Pieces are prepared before the target is needed, so a missing target does not cost them
    // their Cuttable.
    EXPECT_NE(pieces[0]->getComponent<Cuttable>(), nullptr);
    try {
        view.SetCuttingDistance(1.5f);
        ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NullReference);
    }
    // The distance is stored before the target is touched, so it survives the exception.
    EXPECT_FLOAT_EQ(view.cuttingDistance, 1.5f);
}

TEST_F(PlaneCutViewTest, TheSwitchIsSharedAndADestroyedViewLeavesItAlone) {
    auto& first = buildModel();
    auto& other = createObject("Other Model").addComponent<PlaneCutView>();
    other.target = createObject("Other Target");
    fixedStep();
    EXPECT_TRUE(PlaneCutView::canCut);
    other.setEnabled(false);
    // The last change wins, with no count of enabled views: the first view is still enabled here,
    // yet the switch is off. Below, enabling the first turns it on while the other is still
    // disabled.
    EXPECT_FALSE(PlaneCutView::canCut);
    first.setEnabled(false);
    first.setEnabled(true);
    EXPECT_TRUE(PlaneCutView::canCut);

    // Replacing a scene destroys the old view after the new one came to life.
    other.setEnabled(true);
    // Destroyed while enabled, so a view that cleared the switch on its way out, as
    // setEnabled(false) does, would fail the last check.
    other.sceneObject().destroy();
    fixedStep();
    EXPECT_TRUE(PlaneCutView::canCut);
}

} // namespace
} // namespace refit::test
