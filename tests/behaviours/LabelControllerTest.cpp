/*
 * Follows a label request along its path: a signal hands an object to LabelManager, which uses the
 * LabelController on that object, which in turn activates or deactivates its label. Called
 * directly, a missing link in that chain surfaces as a null reference error. Called through a
 * signal, the same failure goes to the log and the sender carries on.
 */
#include "behaviours/LabelController.h"
#include "behaviours/LabelManager.h"

#include "behaviours/BehaviourTest.h"

namespace refit {
namespace {

using test::errorOf;

class LabelTest : public test::BehaviourTest {};

// Fires an object-carrying signal, as a piece selection would.
struct Selection {
    Signal<Selection, Ref<SceneObject>> selected;
    void select(SceneObject& o) { selected.invoke(Ref<SceneObject>(o)); }
};

TEST_F(LabelTest, ControllerShowsAndHidesItsLabel) {
    auto& holder = createObject("Piece");
    auto& label = createObject("Label");
    auto& controller = holder.addComponent<LabelController>();
    controller.label = label;
    controller.Hide();
    EXPECT_FALSE(label.activeSelf());
    controller.Show();
    EXPECT_TRUE(label.activeSelf());

    controller.label = nullptr;
    EXPECT_EQ(errorOf([&] { controller.Show(); }), ErrorKind::NullReference);
}

TEST_F(LabelTest, ManagerUsesTheControllerOnTheObjectItselfOnly) {
    auto& managerObject = createObject("Labels");
    auto& manager = managerObject.addComponent<LabelManager>();
    auto& piece = createObject("Piece");
    auto& label = createObject("Label");
    piece.addComponent<LabelController>().label = label;

    manager.HideSceneObjectLabel(&piece);
    EXPECT_FALSE(label.activeSelf());
    manager.ShowSceneObjectLabel(&piece);
    EXPECT_TRUE(label.activeSelf());

    // A controller on a child does not count.
    auto& parent = createObject("Parent");
    auto& child = createObject("Child", &parent);
    auto& childLabel = createObject("ChildLabel");
    child.addComponent<LabelController>().label = childLabel;
    // The parent has no controller of its own, so the call fails, and the child's label staying
    // active shows that the search did not descend.
    EXPECT_EQ(errorOf([&] { manager.HideSceneObjectLabel(&parent); }), ErrorKind::NullReference);
    EXPECT_TRUE(childLabel.activeSelf());
    EXPECT_EQ(errorOf([&] { manager.ShowSceneObjectLabel(nullptr); }), ErrorKind::NullReference);
}

TEST_F(LabelTest, SignalCarryingAnObjectReachesTheManagerAndFailuresAreLogged) {
    auto& manager = createObject("Labels").addComponent<LabelManager>();
    auto& piece = createObject("Piece");
    auto& label = createObject("Label");
    piece.addComponent<LabelController>().label = label;
    auto& bare = createObject("Bare");

    Selection selection;
    // The listener is given as a target and a method name, with no fixed argument, so the method
    // receives the object that the signal carries.
    selection.selected.addAuthored(
        {Ref<EngineObject>(&manager), "HideSceneObjectLabel", std::nullopt});
    selection.select(piece);
    EXPECT_FALSE(label.activeSelf());
    // This object has no LabelController. The error must not escape select(), and its one log
    // entry names both the component and the object.
    selection.select(bare);
    auto errors = logTexts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("LabelController of Bare"), std::string::npos) << errors[0];
}

} // namespace
} // namespace refit
