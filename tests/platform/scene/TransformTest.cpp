/*
 * Checks that a scene object's world matrices, world-space getters, parenting and active state
 * agree with what its chain of parents implies. The reference for the matrices is a recursive
 * recomposition from local values alone, so a stale cache in the objects cannot leak into the
 * expected result. The first test runs a list of edits over a small hierarchy, twice: once reading
 * the matrices after each edit, once only after the last. The other tests use placements simple
 * enough to work out by hand.
 */
#include "support/TestWorld.h"

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <utility>
#include <vector>

using namespace refit;
using namespace refit::test;

namespace {

// The tolerance is absolute, 1e-4 on each component, which suits the single-digit coordinates used
// here.
void expectNear(const Vec3& a, const Vec3& b) {
    EXPECT_TRUE(glm::all(glm::epsilonEqual(a, b, 1e-4f)))
        << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z
        << ")";
}

// The world matrix composed from scratch, without any cached state.
Mat4 composed(const SceneObject& o) {
    // Read right to left: scale first, then rotation, then translation. The parent's matrix is
    // multiplied on the left, so the recursion ends at the root with world = root * ... * local.
    Mat4 local = glm::translate(Mat4(1), o.localPosition()) * glm::mat4_cast(o.localRotation()) *
                 glm::scale(Mat4(1), o.localScale());
    return o.parent() ? composed(*o.parent()) * local : local;
}

class TransformTest : public WorldTest {};

// The cached world matrices stay right through every kind of edit, in any order with the reads:
// a move redoes only the translation, a turn or a rescale everything below.
TEST_F(TransformTest, CachedWorldMatricesFollowEveryEdit) {
    SceneObject& root = createObject("Root");
    SceneObject& mid = createObject("Mid", &root);
    SceneObject& leaf = createObject("Leaf", &mid);
    SceneObject& other = createObject("Other");
    // The edits run in list order and build on one another. The lambdas capture the objects by
    // reference, so the same list can be replayed on whatever state the previous pass left.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"move root",
         [&] {
             root.setLocalPosition({1, 2, 3});
         }},
        {"turn root",
         [&] {
             root.setLocalEulerAngles({0, 90, 0});
         }},
        {"move leaf",
         [&] {
             leaf.setLocalPosition({0, 0, 2});
         }},
        {"scale mid",
         [&] {
             mid.setLocalScale({2, 1, 3});
         }},
        {"move mid",
         [&] {
             mid.setLocalPosition({-1, 0, 4});
         }},
        {"move root again",
         [&] {
             root.setLocalPosition({0, -5, 1});
         }},
        {"turn leaf",
         [&] {
             leaf.setLocalEulerAngles({30, 0, 10});
         }},
        {"world position of leaf",
         [&] {
             leaf.setPosition({7, 7, 7});
         }},
        {"reparent mid", [&] { mid.setParent(&other, false); }},
        {"move other",
         [&] {
             other.setLocalPosition({0, 1, 0});
         }},
        {"turn other",
         [&] {
             other.setLocalEulerAngles({0, 0, 45});
         }},
        {"reparent leaf, keeping its place", [&] { leaf.setParent(&root, true); }},
    };
    // The second pass starts from the hierarchy the first one left, with mid under other and leaf
    // under root. It lets the edits pile up with no check in between, so invalidations that
    // overlap are tested too.
    for (bool readBetween : {true, false}) {
        for (auto& [what, edit] : edits) {
            edit();
            // The labels are compared as pointers, which holds because both come from the same
            // vector. In the unread pass only the last edit gets through to the checks.
            if (!readBetween && what != edits.back().first)
                continue;
            std::vector<Mat4> cached;
            for (SceneObject* o : {&root, &mid, &leaf, &other}) {
                Mat4 expected = composed(*o);
                for (int c = 0; c < 4; ++c)
                    EXPECT_TRUE(
                        glm::all(glm::epsilonEqual(o->localToWorld()[c], expected[c], 1e-4f)))
                        << o->name() << " after " << what << (readBetween ? "" : " (unread)");
                // A copy, so it survives the forced recomposition below and can be compared with
                // it.
                cached.push_back(o->localToWorld());
            }
            // A move redoes only the translation: it must give the very bits a full
            // recomposition gives (rescaling the roots to their own scale forces one).
            for (SceneObject* r : {&root, &other})
                if (!r->parent())
                    r->setLocalScale(r->localScale());
            int i = 0;
            // Compared with ==, not within a tolerance. The objects must be visited in the order
            // they were pushed, as i counts along the copies.
            for (SceneObject* o : {&root, &mid, &leaf, &other})
                EXPECT_TRUE(cached[i++] == o->localToWorld()) << o->name() << " after " << what;
        }
    }
}

TEST_F(TransformTest, WorldPlacementAccumulatesParentRotationAndScale) {
    SceneObject& parent = createObject("P");
    parent.setLocalPosition({1, 0, 0});
    parent.setLocalEulerAngles({0, 90, 0});
    parent.setLocalScale({2, 2, 2});
    SceneObject& child = createObject("C", &parent);
    child.setLocalPosition({0, 0, 1});
    // +z turned 90 degrees about y is +x; scaled by 2, offset by the parent's position.
    expectNear(child.position(), {3, 0, 0});
    // The child's own scale is untouched, so the factor 2 comes wholly from the parent.
    expectNear(child.lossyScale(), {2, 2, 2});
    expectNear(child.inverseTransformPoint(child.position()), {0, 0, 0});
    // With w = 1 the vector is a point and the translation applies. The result narrows to a Vec3,
    // so its w is not checked.
    expectNear(child.worldToLocal() * Vec4(3, 0, 0, 1), {0, 0, 0});
    // The child was read just above, so its cached matrix holds (3, 0, 0). Moving the parent by -1
    // in x must reach it without any edit to the child itself.
    parent.setLocalPosition({0, 0, 0});
    expectNear(child.position(), {2, 0, 0}); // a child follows its parent
}

TEST_F(TransformTest, ReparentingKeepsOrResetsTheWorldPlacement) {
    SceneObject& a = createObject("A");
    a.setLocalPosition({5, 0, 0});
    a.setLocalScale({2, 2, 2});
    SceneObject& c = createObject("C");
    c.setLocalPosition({1, 1, 1});
    // Keeping the world place means solving for the local one: ((1 - 5) / 2, 1 / 2, 1 / 2) = (-2,
    // 0.5, 0.5).
    c.setParent(&a, true);
    expectNear(c.position(), {1, 1, 1});
    expectNear(c.localPosition(), {-2, 0.5f, 0.5f});
    // With false the local values are kept, so at the root those same numbers become the world
    // position.
    c.setParent(nullptr, false);
    expectNear(c.position(), {-2, 0.5f, 0.5f});
    EXPECT_EQ(c.parent(), nullptr);
    c.setParent(&a, false);
    // A new child goes to the end of its parent's list, and the parent's list holds the owning
    // pointer. As the one child of A it also has index 0.
    EXPECT_EQ(a.children().back().get(), &c);
    EXPECT_EQ(c.siblingIndex(), 0);
    // C is below A at this point, so the call would close a loop in the hierarchy.
    EXPECT_THROW(a.setParent(&c), EngineError) << "an object cannot go below itself";
}

TEST_F(TransformTest, ActiveInHierarchyFollowsAncestors) {
    SceneObject& a = createObject("A");
    SceneObject& b = createObject("B", &a);
    SceneObject& c = createObject("C", &b);
    b.setActive(false);
    EXPECT_FALSE(c.activeInHierarchy());
    // An inactive ancestor leaves the object's own flag alone, which is why C comes back by itself
    // once it is moved.
    EXPECT_TRUE(c.activeSelf());
    // B is switched on again first, so that A, two levels up, is the one thing that can hold C
    // inactive.
    b.setActive(true);
    a.setActive(false);
    EXPECT_FALSE(c.activeInHierarchy());
    c.setParent(nullptr);
    EXPECT_TRUE(c.activeInHierarchy()) << "moved out from under the inactive parent";
    EXPECT_EQ(scene().find("A/B")->name(), "B");
    // The path is followed from a root through its children. C is a root now, so nothing answers
    // to A/C, while A/B is found although A is inactive.
    EXPECT_EQ(scene().find("A/C"), nullptr);
}

} // namespace
