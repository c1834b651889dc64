/*
 * Drives the physics through the world's frames and checks three things: trigger notifications,
 * ray casts, and how colliders take their shape from an object. Journal components write each
 * notification into one shared list, which a test empties after the steps it is interested in and
 * compares, order included. Objects are mostly moved by setting their position directly, and the
 * next fixed step then finds the new contacts. The rest covers colliders that cannot be used,
 * removal in the middle of a contact, and the difference between kinematic and dynamic bodies.
 */
#include "platform/physics/Physics.h"

#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Mesh.h"
#include "platform/render/Primitives.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/SceneObject.h"

#include "support/TestWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace refit::test {

// Writes the trigger notifications its object receives: "Piece<Sphere" (entered by Sphere),
// "Piece>Sphere" (left by Sphere).
class VolumeJournal : public Component {
    REFIT_TYPE(VolumeJournal, Component)

public:
    // One list for all journals, so the lines of different objects stand in the order in which
    // they were delivered.
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    void onVolumeEntered(Collider& other) override {
        lines().push_back(sceneObject().name() + "<" + other.sceneObject().name());
    }
    void onVolumeExited(Collider& other) override {
        lines().push_back(sceneObject().name() + ">" + other.sceneObject().name());
    }
};
void VolumeJournal::bind(TypeBuilder<VolumeJournal>&) {}

// Fails in its entry notification, as a component that meets an empty reference does.
class FailingVolume : public Component {
    REFIT_TYPE(FailingVolume, Component)

public:
    void onVolumeEntered(Collider&) override { throwNullReference("FailingVolume: the target"); }
};
void FailingVolume::bind(TypeBuilder<FailingVolume>&) {}

namespace {

using Lines = std::vector<std::string>;

class PhysicsTest : public WorldTest {
protected:
    PhysicsTest() {
        // fixedStep passes the same 0.02 as its frame time, which is what makes a frame run one
        // fixed step; the two values have to change together.
        world->time().fixedDeltaTime = 0.02f;
        // The list is static and outlives a test, so lines left by an earlier one would otherwise
        // turn up in the first expectation.
        VolumeJournal::lines().clear();
    }

    // One frame that runs exactly one fixed step.
    void fixedStep() { step(0.02f); }

    // The swap empties the journal, so each call returns only what was written since the one
    // before.
    Lines takeLines() {
        Lines l;
        l.swap(VolumeJournal::lines());
        return l;
    }

    // Adds no Rigidbody: a box takes part in notifications here only when the other collider has
    // one or the test adds it.
    SceneObject& box(const std::string& name, Vec3 at, Vec3 size = Vec3(1), bool trigger = false) {
        SceneObject& o = createObject(name);
        o.setPosition(at);
        auto& c = o.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        o.addComponent<VolumeJournal>();
        return o;
    }

    // A sphere trigger on a kinematic body without gravity: a cutting volume.
    SceneObject& cutter(Vec3 at, float radius = 0.5f) {
        SceneObject& o = createObject("Sphere");
        o.setPosition(at);
        auto& body = o.addComponent<Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
        auto& c = o.addComponent<SphereCollider>();
        c.radius = radius;
        c.isTrigger = true;
        o.addComponent<VolumeJournal>();
        return o;
    }

    Physics& physics() { return Physics::of(*world); }
};

TEST_F(PhysicsTest, ASweepingTriggerEntersAndLeavesEachPieceInAStableOrder) {
    box("A", {0, 0, 0}, Vec3(1), true);
    box("B", {2, 0, 0}, Vec3(1), true);
    box("C", {4, 0, 0}); // a solid piece is reported as well
    SceneObject& sphere = cutter({-5, 0, 0});
    fixedStep();
    // The sphere reaches from -5.5 to -4.5 and A begins at -0.5, so the sweep starts without a
    // contact.
    EXPECT_EQ(takeLines(), Lines{});

    struct Case {
        float x;
        Lines expected;
    };
    // Sphere of radius 0.5, boxes of half size 0.5: touching while |x - centre| <= 1.
    const Case cases[] = {
        {0.0f, {"A<Sphere", "Sphere<A"}},
        {0.9f, {}},
        {1.1f, {"A>Sphere", "Sphere>A", "B<Sphere", "Sphere<B"}},
        {3.1f, {"B>Sphere", "Sphere>B", "C<Sphere", "Sphere<C"}},
        {3.5f, {}},
        {9.0f, {"C>Sphere", "Sphere>C"}},
    };
    // The sphere is placed, not simulated, so each row depends on the contacts left by the row
    // before. At 1.1 it is 1.1 from A and leaves it, but 0.9 from B and enters it, with the exit
    // listed first. At 3.5 it is still within 0.5 of C, so nothing new is reported.
    for (const Case& c : cases) {
        sphere.setPosition({c.x, 0, 0});
        fixedStep();
        EXPECT_EQ(takeLines(), c.expected) << "sphere at x = " << c.x;
    }
}

// More touching pairs than the backend's pools hold at once: each is still entered and left.
TEST_F(PhysicsTest, EveryPairIsReportedWhenMorePairsTouchThanThePoolsHold) {
    constexpr int Pieces = 1200;
    // The integer division i / 40 gives 30 rows of 40 columns. At a spacing of 0.01 they fill only
    // 0.39 by 0.29, so the boxes overlap each other and all lie well inside the sphere of radius
    // 2.
    for (int i = 0; i < Pieces; ++i)
        box("P" + std::to_string(i), {0.01f * static_cast<float>(i % 40), 0, 0.01f * (i / 40)},
            Vec3(0.2f), true);
    SceneObject& sphere = cutter({0.2f, 0, 0.15f}, 2.0f);
    fixedStep();
    Lines entered = takeLines();
    // The pieces write their own lines into the same list, so only those received by the sphere
    // are counted, one for each piece.
    EXPECT_EQ(std::count_if(entered.begin(), entered.end(),
                            [](const std::string& l) { return l.rfind("Sphere<", 0) == 0; }),
              Pieces);
    // Far enough to end all the contacts in a single step.
    sphere.setPosition({50, 0, 0});
    fixedStep();
    Lines left = takeLines();
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                            [](const std::string& l) { return l.rfind("Sphere>", 0) == 0; }),
              Pieces);
}

TEST_F(PhysicsTest, AFailingNotificationIsLoggedAndTheOthersStillHearTheirs) {
    SceneObject& piece = box("A", {0, 0, 0}, Vec3(1), true);
    piece.addComponent<FailingVolume>();
    piece.addComponent<VolumeJournal>(); // after the failing one, on the same object
    cutter({0, 0, 0});
    // Drops what the setup may have logged, so the error counted below comes from the step.
    clearLog();
    fixedStep();
    // A's line appears twice, once from the journal before the failing component and once from the
    // one after it; the sphere on the other side of the pair is told as well.
    EXPECT_EQ(takeLines(), (Lines{"A<Sphere", "A<Sphere", "Sphere<A"}));
    ASSERT_EQ(logTexts(LogLevel::Error).size(), 1u);
    EXPECT_NE(logTexts(LogLevel::Error)[0].find("FailingVolume.onVolumeEntered"),
              std::string::npos);
}

TEST_F(PhysicsTest, TouchingPairsWithoutAMovingColliderAreNeverReported) {
    // Two resting pieces that overlap, one a trigger: no rigid body on either.
    box("A", {0, 0, 0}, Vec3(1), true);
    // A reaches to 0.5 and B begins at 0, so the two overlap and only the missing body keeps them
    // silent.
    box("B", {0.5f, 0, 0}, Vec3(1), true);
    fixedStep();
    fixedStep();
    EXPECT_EQ(takeLines(), Lines{});
    // A solid moving body touching a solid one: no trigger, no notification.
    SceneObject& mover = box("M", {4, 0, 0});
    mover.addComponent<Rigidbody>().isKinematic = true;
    // M covers 3.5 to 4.5 and S covers 4 to 5: they overlap and M has a body, but neither is a
    // trigger.
    box("S", {4.5f, 0, 0});
    fixedStep();
    EXPECT_EQ(takeLines(), Lines{});
}

TEST_F(PhysicsTest, AChildColliderMovesWithItsAncestorsBody) {
    box("A", {0, 0, 0});
    SceneObject& tool = createObject("Tool");
    tool.setPosition({5, 0, 0});
    tool.addComponent<Rigidbody>().isKinematic = true;
    SceneObject& tip = createObject("Tip", &tool);
    auto& c = tip.addComponent<SphereCollider>();
    c.isTrigger = true;
    c.radius = 0.25f;
    tip.addComponent<VolumeJournal>();
    // The tip has no body of its own, so its collider belongs to the one on its parent.
    EXPECT_EQ(c.attachedRigidbody(), tool.getComponent<Rigidbody>());
    fixedStep();
    // Only the parent is moved. The tip follows to x = 0.5 and reaches back to 0.25, inside A,
    // which ends at 0.5.
    tool.setPosition({0.5f, 0, 0});
    fixedStep();
    EXPECT_EQ(takeLines(), (Lines{"A<Tip", "Tip<A"}));
    EXPECT_NEAR(c.bounds().center.x, 0.5f, 1e-4f);
    EXPECT_NEAR(c.bounds().extents.x, 0.25f, 0.05f);
}

TEST_F(PhysicsTest, ChangesTakeEffectAtTheNextFixedStepAndRemovalsEndPairsQuietly) {
    SceneObject& piece = box("A", {0, 0, 0}, Vec3(1), true);
    SceneObject& sphere = cutter({2, 0, 0});
    fixedStep();
    // At a distance of 2 the sphere's 0.5 and the box's 0.5 leave a gap of 1.
    EXPECT_EQ(takeLines(), Lines{});

    // Growing the radius reaches the piece at the next step.
    sphere.getComponent<SphereCollider>()->radius = 2;
    // Setting the field reports nothing by itself, since no step has run yet.
    EXPECT_EQ(takeLines(), Lines{});
    fixedStep();
    // The face of A is 1.5 from the sphere's centre, within the new radius of 2.
    EXPECT_EQ(takeLines(), (Lines{"A<Sphere", "Sphere<A"}));

    // A destroyed collider is gone at the end of the frame, its pairs with it, without exits.
    auto& first = *sphere.getComponent<SphereCollider>();
    first.destroy();
    // The collider is still there during the first of these steps and gone in the second; neither
    // may report an exit.
    fixedStep();
    fixedStep();
    EXPECT_EQ(takeLines(), Lines{});
    EXPECT_TRUE(physics().touching(*piece.getComponent<BoxCollider>()).empty());

    // A new volume, then disabling the piece's collider.
    auto& second = sphere.addComponent<SphereCollider>();
    // Both fields are set before the next step, so physics first meets this collider with its
    // final radius and as a trigger.
    second.radius = 2;
    second.isTrigger = true;
    fixedStep();
    EXPECT_EQ(takeLines(), (Lines{"A<Sphere", "Sphere<A"}));
    EXPECT_EQ(physics().touching(second).size(), 1u);
    piece.getComponent<BoxCollider>()->setEnabled(false);
    fixedStep();
    // Disabling ends the pair without an exit line, just as destroying does.
    EXPECT_EQ(takeLines(), Lines{});
    EXPECT_TRUE(physics().touching(second).empty());
    // Enabled again it enters anew.
    piece.getComponent<BoxCollider>()->setEnabled(true);
    fixedStep();
    // The sphere is told first this time: A was enabled after the sphere's collider was added,
    // while in the earlier entries it was the older of the two.
    EXPECT_EQ(takeLines(), (Lines{"Sphere<A", "A<Sphere"}));
}

TEST_F(PhysicsTest, ATriggerThatJumpsRightPastItsPartnersLeavesEachOfThem) {
    // The box at 2 lies behind the sphere's jump, measured along the old contact normal.
    box("A", {0, 0, 0}, Vec3(1), true);
    box("B", {2, 0, 0}, Vec3(1), true);
    box("C", {4, 0, 0}, Vec3(1), true);
    SceneObject& sphere = cutter({-10, 0, 0});
    fixedStep();
    // At 3 the sphere covers 2.5 to 3.5 and meets the faces of B and C. A lies on the way from -10
    // but is not reported, because contacts are found at the positions of the steps and not along
    // the path.
    sphere.setPosition({3, 0, 0});
    fixedStep();
    EXPECT_EQ(takeLines(), (Lines{"B<Sphere", "Sphere<B", "C<Sphere", "Sphere<C"}));
    sphere.setPosition({-10, 0, 0});
    fixedStep();
    EXPECT_EQ(takeLines(), (Lines{"B>Sphere", "Sphere>B", "C>Sphere", "Sphere>C"}));
    // One more step shows that the exits are not repeated.
    fixedStep();
    EXPECT_EQ(takeLines(), Lines{});
    EXPECT_TRUE(physics().touching(*sphere.getComponent<SphereCollider>()).empty());
}

TEST_F(PhysicsTest, AnObjectDestroyedBetweenFramesKeepsItsBodyQuietlyUntilItGoes) {
    SceneObject& copy = createObject("Copy");
    // The collider takes its shape from this mesh, and without one it would get no body.
    copy.addComponent<MeshFilter>().mesh = primitives::cube(1);
    copy.addComponent<MeshCollider>();
    fixedStep();
    // Without a body at this point the rest of the test would prove nothing.
    ASSERT_TRUE(copy.getComponent<MeshCollider>()->hasBody());
    copy.destroy();
    // The object lasts until the end of this frame, so this step still meets its body; the next
    // one runs after it has gone.
    fixedStep();
    fixedStep();
    EXPECT_EQ(logTexts(LogLevel::Error), std::vector<std::string>{});
}

TEST_F(PhysicsTest, RaysHitTheFirstColliderOnTheMaskedLayersAndSkipTriggers) {
    SceneObject& near = box("Near", {0, 0, 5});
    // Near alone leaves the default layer, which lets the masks below tell it from the others.
    near.setLayer(8);
    box("Far", {0, 0, 10});
    box("Volume", {0, 0, 2}, Vec3(1), true);
    SceneObject& ball = createObject("Ball");
    ball.setPosition({0, 0, 20});
    ball.addComponent<SphereCollider>().radius = 1;

    struct Case {
        const char* what;
        int layerMask;
        bool hitTriggers;
        float maxDistance;
        const char* expected; // nullptr: no hit
        float distance;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The mask has one bit per layer. Taking out bit 8 removes Near and leaves Far, whose front
    // face is at 10 - 0.5 = 9.5. Taking out bit 0 as well removes the default layer and with it
    // the ball behind the boxes. The length of 4 ends before Near's face at 4.5.
    const Case cases[] = {
        {"every layer", -1, false, inf, "Near", 4.5f},
        {"layer 8 left out", ~(1 << 8), false, inf, "Far", 9.5f},
        {"only layer 8", 1 << 8, false, inf, "Near", 4.5f},
        {"triggers asked for", -1, true, inf, "Volume", 1.5f},
        {"too short", -1, false, 4.0f, nullptr, 0},
        {"no layer", 0, false, inf, nullptr, 0},
        {"past the boxes", ~((1 << 8) | 1), false, inf, nullptr, 0},
    };
    for (const Case& c : cases) {
        auto hit =
            physics().raycast({{0, 0, 0}, {0, 0, 1}}, c.maxDistance, c.layerMask, c.hitTriggers);
        if (!c.expected) {
            EXPECT_FALSE(hit) << c.what;
            continue;
        }
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(hit->object->name(), c.expected) << c.what;
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.what;
        EXPECT_NEAR(hit->point.z, c.distance, 1e-3f) << c.what;
        // The normal points back against the ray, which travels along positive z.
        EXPECT_NEAR(hit->normal.z, -1, 1e-3f) << c.what;
    }

    // Every hit, nearest first; the sphere's is on its surface.
    std::vector<std::string> names;
    // No other argument is given: the defaults reach past the ball's far distance, take in layer 8
    // and skip the trigger, so Volume is missing from the list.
    for (auto& h : physics().raycastAll({{0, 0, 0}, {0, 0, 1}}))
        names.push_back(h.object->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Near", "Far", "Ball"}));

    // A ray sees where the object is now, without waiting for a fixed step.
    near.setPosition({0, 0, 3});
    auto hit = physics().raycast({{0, 0, 0}, {0, 0, 1}});
    ASSERT_TRUE(hit);
    // The box now centred at 3 has its front face at 3 - 0.5 = 2.5.
    EXPECT_NEAR(hit->distance, 2.5f, 1e-3f);
    // Degenerate rays hit nothing.
    EXPECT_FALSE(physics().raycast({{0, 0, 0}, {0, 0, 0}}));
    EXPECT_FALSE(physics().raycast({{0, 0, 0}, {NAN, 0, 1}}));
}

TEST_F(PhysicsTest, ScreenPointsCastThroughTheMainCamera) {
    SceneObject& camObject = createObject("Camera");
    camObject.setPosition({0, 0, -10});
    auto& cam = camObject.addComponent<Camera>();
    // Screen rays start from the main camera, so it has to be marked as such.
    cam.isMain = true;
    box("Piece", {0, 0, 0});
    box("Left", {-3, 2, 0}); // above and to the left of the centre, seen from the camera

    // The screen is 1280 × 720 with y down: the centre hits the piece's front face. The ray
    // starts on the near plane.
    auto hit = physics().raycastFromScreen({640, 360});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Piece");
    // From -10 to the face at -0.5 it is 9.5, less the part in front of the near plane.
    EXPECT_NEAR(hit->distance, 9.5f - cam.nearClipPlane, 1e-3f);
    EXPECT_NEAR(hit->point.z, -0.5f, 1e-3f);

    // Where "Left" is drawn on the screen, it is hit.
    Vec3 drawn = cam.worldToScreenPoint({-3, 2, -0.5f});
    // worldToScreenPoint counts y from the bottom and raycastFromScreen from the top, hence 720 -
    // y.
    hit = physics().raycastFromScreen({drawn.x, 720 - drawn.y});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Left");

    // A point near the corner of the screen, where neither box is drawn.
    EXPECT_FALSE(physics().raycastFromScreen({5, 5}));
    EXPECT_FALSE(physics().raycastFromScreen({640, 360}, ~1)); // the default layer left out
    camObject.setActive(false);
    EXPECT_FALSE(physics().raycastFromScreen({640, 360})); // no camera, no ray
}

TEST_F(PhysicsTest, MeshCollidersHitTheirTrianglesScaledWithTheirObject) {
    // One triangle in the z = 0 plane covering x, y in [0, 1] below the diagonal.
    auto mesh = std::make_shared<Mesh>();
    mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->indices = {0, 1, 2};
    mesh->changed();
    SceneObject& o = createObject("Shard");
    o.setPosition({0, 0, 5});
    o.setLocalScale(Vec3(2));
    o.addComponent<MeshFilter>().mesh = mesh;
    o.addComponent<MeshCollider>();

    struct Case {
        Vec2 at;
        bool hit;
    };
    // At scale 2 the corners are (0, 0), (2, 0) and (0, 2), so a point inside has x + y of at most
    // 2. (1.5, 0.2) sums to 1.7 and hits, though it would miss the unscaled triangle; (1.5, 1.5)
    // sums to 3 and misses.
    const Case cases[] = {
        {{0.2f, 0.2f}, true}, {{1.5f, 0.2f}, true}, {{1.5f, 1.5f}, false}, {{-0.1f, 0.5f}, false}};
    for (const Case& c : cases) {
        auto hit = physics().raycast({{c.at.x, c.at.y, 0}, {0, 0, 1}});
        EXPECT_EQ(static_cast<bool>(hit), c.hit) << c.at.x << ", " << c.at.y;
        if (hit) {
            EXPECT_NEAR(hit->distance, 5, 1e-3f);
        }
    }
}

TEST_F(PhysicsTest, ANewShapeFitsTheMeshButStoredValuesStay) {
    auto mesh = std::make_shared<Mesh>();
    mesh->positions = {{-1, 0, 0}, {3, 1, 0}, {1, 2, 4}};
    mesh->indices = {0, 1, 2};
    mesh->changed();
    SceneObject& o = createObject("Piece");
    // The filter has to be there before the colliders, since they are fitted when they are added.
    o.addComponent<MeshFilter>().mesh = mesh;
    auto& b = o.addComponent<BoxCollider>();
    // The points span (-1, 0, 0) to (3, 2, 4): the middle is (1, 1, 2) and the size (4, 2, 4).
    EXPECT_EQ(b.center, Vec3(1, 1, 2));
    EXPECT_EQ(b.size, Vec3(4, 2, 4));
    auto& s = o.addComponent<SphereCollider>();
    EXPECT_EQ(s.center, Vec3(1, 1, 2));
    // Half the longest side of the same box, 4 / 2.
    EXPECT_EQ(s.radius, 2);

    // A copy keeps the values it copies, fitted or not.
    b.size = Vec3(0.5f);
    // The mesh filter is cloned too, so a second fitting would bring back the size (4, 2, 4).
    SceneObject& copy = world->clone(o);
    EXPECT_EQ(copy.getComponent<BoxCollider>()->size, Vec3(0.5f));
    // Without a mesh, the defaults.
    auto& plain = createObject("Plain").addComponent<BoxCollider>();
    EXPECT_EQ(plain.size, Vec3(1));
    EXPECT_EQ(plain.center, Vec3(0));
    // A renderer without a mesh filter: its world box, in the object's own space.
    SceneObject& line = createObject("Line");
    line.setPosition({10, 0, 0});
    line.setLocalScale(Vec3(2));
    auto& lr = line.addComponent<LineRenderer>();
    lr.useWorldSpace = true;
    lr.setPositions({{10, 0, 0}, {14, 2, 0}});
    auto& fitted = line.addComponent<BoxCollider>();
    // The line's world box runs from (10, 0) to (14, 2). Taking off the position of 10 and
    // dividing by the scale of 2 leaves (0, 0) to (2, 1), so the centre is (1, 0.5) and the size
    // (2, 1).
    EXPECT_NEAR(fitted.center.x, 1, 1e-4f);
    EXPECT_NEAR(fitted.center.y, 0.5f, 1e-4f);
    EXPECT_NEAR(fitted.size.x, 2, 1e-4f);
    EXPECT_NEAR(fitted.size.y, 1, 1e-4f);
}

TEST_F(PhysicsTest, UnusableCollidersAreLeftOutWithOneLineAndComeBackWhenMended) {
    // Each row makes a collider unusable, names the exact line that this logs, and then puts the
    // cause right.
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> spoil;
        std::function<void(SceneObject&)> mend;
        std::string line;
    };
    const Case cases[] = {
        {"Flat",
         [](SceneObject& o) {
             o.getComponent<BoxCollider>()->size = {0, 1, 1};
         },
         [](SceneObject& o) { o.getComponent<BoxCollider>()->size = Vec3(1); },
         "BoxCollider on \"Flat\": size (0.0, 1.0, 1.0) must be positive on every axis; it takes "
         "no part in physics until mended"},
        {"Inside out", [](SceneObject& o) { o.getComponent<BoxCollider>()->size = Vec3(-2); },
         [](SceneObject& o) { o.getComponent<BoxCollider>()->size = Vec3(1); },
         "BoxCollider on \"Inside out\": size (-2.0, -2.0, -2.0) must be positive on every axis; "
         "it takes no part in physics until mended"},
        {"Endless",
         [](SceneObject& o) {
             o.getComponent<BoxCollider>()->size = {std::numeric_limits<float>::infinity(), 1, 1};
         },
         [](SceneObject& o) { o.getComponent<BoxCollider>()->size = Vec3(1); },
         "BoxCollider on \"Endless\": size (inf, 1.0, 1.0) must be positive on every axis; it "
         "takes no part in physics until mended"},
        {"Squashed",
         [](SceneObject& o) {
             o.setLocalScale({1, 0, 1});
         },
         [](SceneObject& o) { o.setLocalScale(Vec3(1)); },
         "BoxCollider on \"Squashed\": its world scale (1.0, 0.0, 1.0) is zero on an axis; it "
         "takes no part in physics until mended"},
        {"Ball", [](SceneObject& o) { o.getComponent<SphereCollider>()->radius = -0.5f; },
         [](SceneObject& o) { o.getComponent<SphereCollider>()->radius = 0.5f; },
         "SphereCollider on \"Ball\": radius -0.50 must be positive; it takes no part in physics "
         "until mended"},
        {"Hollow", [](SceneObject&) {},
         [](SceneObject& o) {
             // Hollow has no mesh from the start, so its spoil step is empty and mending supplies
             // one. The triangle surrounds (0, 0), where the test's ray passes.
             auto mesh = std::make_shared<Mesh>();
             mesh->positions = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
             mesh->indices = {0, 1, 2};
             mesh->changed();
             o.getComponent<MeshCollider>()->sharedMesh = mesh;
         },
         "MeshCollider on \"Hollow\": the object has no mesh; it takes no part in physics until "
         "mended"},
    };
    for (const Case& c : cases) {
        SceneObject& o = createObject(c.name);
        o.setPosition({0, 0, 5});
        std::string n = c.name;
        if (n == "Ball")
            o.addComponent<SphereCollider>();
        else if (n == "Hollow")
            o.addComponent<MeshCollider>();
        else
            o.addComponent<BoxCollider>();
        // Looked up by the base type, so the checks below need not know which of the three
        // colliders was added.
        Collider& collider = *o.getComponent<Collider>();
        clearLog();
        // Spoiled before the first step, so a usable shape never gets into physics.
        c.spoil(o);
        fixedStep();
        fixedStep(); // said once, not every step
        // The whole log is compared, at every level, so a second copy of the line or some other
        // message fails as well.
        EXPECT_EQ(logTexts(), std::vector<std::string>{c.line});
        EXPECT_FALSE(collider.hasBody()) << c.name;
        EXPECT_FALSE(physics().raycast({{0, 0, 0}, {0, 0, 1}})) << c.name;

        c.mend(o);
        // Correcting the value is enough; the collider is not enabled or added again.
        fixedStep();
        EXPECT_TRUE(collider.hasBody()) << c.name;
        auto hit = physics().raycast({{0, 0, 0}, {0, 0, 1}});
        ASSERT_TRUE(hit) << c.name;
        EXPECT_EQ(hit->object->name(), c.name);
        o.destroy();
        // The object has to be gone before the next row, which puts its own at the same place in
        // front of the same ray.
        step();
    }
}

TEST_F(PhysicsTest, KinematicBodiesStayPutAndDynamicOnesFall) {
    // The three objects stand 10 apart in x, so they fall or rest without touching each other.
    SceneObject& still = createObject("Still");
    still.setPosition({0, 5, 0});
    still.addComponent<BoxCollider>();
    auto& kinematic = still.addComponent<Rigidbody>();
    kinematic.isKinematic = true;
    kinematic.useGravity = false;

    SceneObject& falling = createObject("Falling");
    falling.setPosition({10, 5, 0});
    falling.addComponent<BoxCollider>();
    falling.addComponent<Rigidbody>();

    SceneObject& floating = createObject("Floating");
    floating.setPosition({20, 5, 0});
    floating.addComponent<BoxCollider>();
    floating.addComponent<Rigidbody>().useGravity = false;

    // 50 steps of 0.02 make one second. Adding up the fall step by step gives a slightly different
    // depth from the formula, which the tolerance of 0.2 below allows for.
    for (int i = 0; i < 50; ++i)
        fixedStep();
    // Exact equality, because the simulation must not move a kinematic body at all.
    EXPECT_EQ(still.position(), Vec3(0, 5, 0));
    // About g t² / 2 = 4.9 after one second.
    EXPECT_NEAR(falling.position().y, 5 - 4.9f, 0.2f);
    EXPECT_NEAR(floating.position().y, 5, 1e-4f);
}

} // namespace
} // namespace refit::test
