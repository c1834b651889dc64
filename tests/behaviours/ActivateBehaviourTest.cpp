/*
 * Hides and shows an object through its behaviour, once by looking the operation up by name in the
 * type registry and once by a direct call. The child is checked as well, since it follows its
 * parent.
 */
#include "behaviours/ActivateBehaviour.h"

#include "behaviours/BehaviourTest.h"

namespace refit {
namespace {

class ActivateBehaviourTest : public test::BehaviourTest {};

TEST_F(ActivateBehaviourTest, SwitchesItsOwnObjectAndAnswersDisactivateByName) {
    auto& piece = createObject("Piece");
    auto& child = createObject("Child", &piece);
    auto& behaviour = piece.addComponent<ActivateBehaviour>();

    // The exploded view's hiding reaches it by this exact name, with no arguments.
    const TypeInfo& type = TypeRegistry::instance().get<ActivateBehaviour>();
    const OperationInfo* op = type.findOperation("Disactivate", {});
    // Stops the test here when the lookup fails, because the next line dereferences the pointer.
    ASSERT_NE(op, nullptr);
    op->invoke(behaviour, {}, nullptr);
    EXPECT_FALSE(piece.activeSelf());
    // The child's own flag is not touched; it is inactive only through its parent.
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_EQ(type.findOperation("Deactivate", {}), nullptr);

    behaviour.Activate();
    EXPECT_TRUE(piece.activeSelf());
    EXPECT_TRUE(child.activeInHierarchy());
}

} // namespace
} // namespace refit
