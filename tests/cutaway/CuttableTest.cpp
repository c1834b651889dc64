/*
 * Moves a spherical cutting volume along a row of unit cubes and checks which of them are still
 * drawn after each physics step. Pieces are hidden when the volume enters them and shown when it
 * leaves, so a result depends on the previous position as well as the present one. A first
 * fixedStep() therefore prepares the pieces while the target is still far away, and moveTarget()
 * then produces one set of entries and exits per call.
 */
#include "cutaway/Cuttable.h"

#include "cutaway/CutawayTest.h"

namespace refit::test {
namespace {

using Drawn = std::vector<bool>;

class CuttableTest : public CutawayTest {};

TEST_F(CuttableTest, APieceTheSphereTouchesStopsBeingDrawnUntilTheSphereLeaves) {
    buildModel();
    fixedStep();
    // Sphere of radius 0.5 and unit cubes at x = 0, 2, 4: touching while |x - centre| <= 1.
    struct Case {
        float x;
        Drawn drawn;
    };
    // At 3.0 the sphere reaches from 2.5 to 3.5, just meeting the cubes that end at 2.5 and start
    // at 3.5, so both vanish. At 1.1 it begins at 0.6, clear of the first cube, which ends at 0.5.
    // The rows run in sequence, so each also checks that pieces left behind return.
    const Case cases[] = {
        {0.0f, {false, true, true}},  {0.9f, {false, true, true}}, {1.1f, {true, false, true}},
        {3.0f, {true, false, false}}, {4.0f, {true, true, false}}, {9.0f, {true, true, true}},
    };
    for (auto& c : cases) {
        moveTarget({c.x, 0, 0});
        EXPECT_EQ(drawnPieces(), c.drawn) << "sphere at x = " << c.x;
    }
    // Pieces were given trigger boxes fitted to their meshes.
    auto* box = pieces[0]->getComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(box->size, Vec3(1));
}

TEST_F(CuttableTest, APieceWithItsOwnSolidVolumeKeepsItAndIsStillCut) {
    buildModel();
    // The box has to be there before the first step, because that is when pieces without a
    // collider receive one.
    auto& solid = pieces[1]->addComponent<BoxCollider>();
    solid.size = Vec3(0.5f);
    fixedStep();
    auto colliders = pieces[1]->getComponents<Collider>();
    ASSERT_EQ(colliders.size(), 1u);
    EXPECT_FALSE(colliders[0]->isTrigger);
    EXPECT_EQ(static_cast<BoxCollider*>(colliders[0])->size, Vec3(0.5f));
    // The smaller box spans 1.75 to 2.25 and the sphere 2.0 to 3.0, so they overlap, while the
    // cube at 4 starts at 3.5.
    moveTarget({2.5f, 0, 0});
    EXPECT_EQ(drawnPieces(), (Drawn{true, false, true}));
}

TEST_F(CuttableTest, WhileCuttingIsOffEntriesHideNothingButExitsStillShow) {
    auto& view = buildModel();
    fixedStep();
    moveTarget({0, 0, 0});
    EXPECT_EQ(drawnPieces(), (Drawn{false, true, true}));

    view.setEnabled(false);
    // Disabling hides no more but shows nothing by itself.
    fixedStep();
    EXPECT_EQ(drawnPieces(), (Drawn{false, true, true}));
    // This move leaves piece 0, which is shown again, and enters piece 1, which stays drawn
    // because cutting is off.
    moveTarget({2, 0, 0});
    EXPECT_EQ(drawnPieces(), (Drawn{true, true, true}));

    // Enabled again: a volume that already overlaps does not hide; a new entry does.
    view.setEnabled(true);
    fixedStep();
    EXPECT_EQ(drawnPieces(), (Drawn{true, true, true}));
    moveTarget({4, 0, 0});
    EXPECT_EQ(drawnPieces(), (Drawn{true, true, false}));
}

TEST_F(CuttableTest, PiecesComeBackWhenTheCuttingVolumeIsSwitchedOffOverThem) {
    auto& view = buildModel();
    fixedStep();
    struct Case {
        const char* how;
        // Lambdas without captures convert to plain function pointers, so the target and the view
        // are passed in as arguments.
        void (*switchOff)(SceneObject& target, PlaneCutView& view);
        void (*switchOn)(SceneObject& target, PlaneCutView& view);
    };
    const Case cases[] = {
        {"target deactivated", [](SceneObject& t, PlaneCutView&) { t.setActive(false); },
         [](SceneObject& t, PlaneCutView&) { t.setActive(true); }},
        {"volume disabled",
         [](SceneObject& t, PlaneCutView&) { t.getComponent<Collider>()->setEnabled(false); },
         [](SceneObject& t, PlaneCutView&) { t.getComponent<Collider>()->setEnabled(true); }},
        {"volume of no usable size",
         [](SceneObject&, PlaneCutView& v) { v.SetCuttingDistance(-1); },
         [](SceneObject&, PlaneCutView& v) { v.SetCuttingDistance(0.5f); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.how);
        moveTarget({3, 0, 0});
        EXPECT_EQ(drawnPieces(), (Drawn{true, false, false}));
        c.switchOff(*target, view);
        // Two steps are allowed for the loss of the volume to reach the pieces, while switching it
        // on again must hide them within one.
        fixedStep();
        fixedStep();
        EXPECT_EQ(drawnPieces(), (Drawn{true, true, true}));
        c.switchOn(*target, view);
        fixedStep();
        EXPECT_EQ(drawnPieces(), (Drawn{true, false, false}));
        // Moving clear of the model shows all pieces again, so the next case starts with fresh
        // entries.
        moveTarget({-10, 0, 0});
        EXPECT_EQ(drawnPieces(), (Drawn{true, true, true}));
    }
}

TEST_F(CuttableTest, APieceAddedAfterTheFirstFrameIsNeverCut) {
    buildModel(1);
    fixedStep();
    // The late piece shares its place with piece 0, so the sphere overlaps both and only the time
    // of adding tells them apart.
    auto& late = addPiece(*model, "Late", {0, 0, 0});
    fixedStep();
    moveTarget({0, 0, 0});
    EXPECT_FALSE(drawn(0));
    // The late piece is not in the fixture's list, which drawn() indexes, so its renderer is asked
    // directly.
    EXPECT_TRUE(late.getComponent<MeshRenderer>()->enabled());
}

} // namespace
} // namespace refit::test
