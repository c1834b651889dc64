/*
 * Drives a TrackedTarget through its statuses and checks what TrackableEvent does with them: it
 * switches the renderers, colliders and canvases below the target and fires its first, found and
 * lost events. The listeners append to one shared list, so the tests compare the order of events
 * as well as their number. The last test covers CameraFocusMode, which sets the camera device's
 * focus mode at start and on each resume.
 */
#include "support/TestWorld.h"

#include "flow/CameraFocusMode.h"
#include "flow/RegisterFlow.h"
#include "flow/TrackableEvent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Canvas.h"

using namespace refit;
using namespace refit::test;

namespace {

class TrackingTest : public WorldTest {
protected:
    TrackingTest() {
        registerFlow(TypeRegistry::instance());
        target = &createObject("Target");
        tracked = &target->addComponent<TrackedTarget>();
        SceneObject& specimen = createObject("Specimen", target);
        SceneObject& hidden = createObject("Hidden", &specimen);
        // The renderer sits two levels down on an inactive object, so the tests also prove that
        // the relay reaches inactive parts of the subtree.
        hidden.setActive(false);
        renderer = &hidden.addComponent<MeshRenderer>();
        collider = &specimen.addComponent<BoxCollider>();
        canvas = &createObject("Panel", target).addComponent<Canvas>();
        relay = &target->addComponent<TrackableEvent>();
        relay->firstTrack.addListener([this] { events.push_back("first"); });
        // The renderer's state is read while the event runs, so "found(shown)" proves that the
        // subtree was switched on before the listeners were called, not after.
        relay->onTrackingFound.addListener(
            [this] { events.push_back(renderer->enabled() ? "found(shown)" : "found(hidden)"); });
        relay->onTrackingLost.addListener(
            [this] { events.push_back(renderer->enabled() ? "lost(shown)" : "lost(hidden)"); });
    }
    SceneObject* target;
    TrackedTarget* tracked;
    TrackableEvent* relay;
    MeshRenderer* renderer;
    BoxCollider* collider;
    Canvas* canvas;
    std::vector<std::string> events;
};

TEST_F(TrackingTest, StartUpOutOfViewReportsLostThenFirstTrackRunsBeforeFound) {
    // The first step reports a lost although nothing was ever found, which hides the content until
    // the target comes into view.
    step();
    EXPECT_EQ(events, (std::vector<std::string>{"lost(hidden)"}));
    tracked->setStatus(TrackingStatus::Tracked);
    tracked->setStatus(TrackingStatus::ExtendedTracked); // a found again
    tracked->setStatus(TrackingStatus::Limited);
    tracked->setStatus(TrackingStatus::Detected);
    // Tracked gives "first" and a found, ExtendedTracked a second found, Limited a lost, and
    // Detected a found without another "first", which fires once only.
    EXPECT_EQ(events, (std::vector<std::string>{"lost(hidden)", "first", "found(shown)",
                                                "found(shown)", "lost(hidden)", "found(shown)"}));
    EXPECT_TRUE(collider->enabled());
    EXPECT_TRUE(canvas->enabled());
    tracked->setStatus(TrackingStatus::NoPose);
    EXPECT_FALSE(collider->enabled());
    EXPECT_FALSE(canvas->enabled());
}

TEST_F(TrackingTest, AFoundAgainKeepsWhatTheSceneHidWhileTracked) {
    tracked->setStatus(TrackingStatus::Tracked);
    step();
    collider->setEnabled(false); // as the cutaway hides a piece
    for (auto status :
         {TrackingStatus::ExtendedTracked, TrackingStatus::Tracked, TrackingStatus::Detected})
        tracked->setStatus(status);
    // The three statuses all count as found, but no lost came between them, so the collider is not
    // switched on again.
    EXPECT_FALSE(collider->enabled());
    EXPECT_TRUE(renderer->enabled());
    // Lost and found again shows the whole subtree anew.
    tracked->setStatus(TrackingStatus::Limited);
    // Repeating Limited must leave the content hidden and not upset the return that follows.
    tracked->setStatus(TrackingStatus::Limited);
    EXPECT_FALSE(renderer->enabled());
    tracked->setStatus(TrackingStatus::Tracked);
    EXPECT_TRUE(collider->enabled());
    EXPECT_TRUE(renderer->enabled());
}

TEST_F(TrackingTest, TargetInViewAtStartIsAFoundWithoutALostBefore) {
    tracked->setStatus(TrackingStatus::Tracked);
    step();
    // The status was set before the first step, so the start-up lost is left out and the list
    // begins with "first".
    EXPECT_EQ(events, (std::vector<std::string>{"first", "found(shown)"}));
}

TEST_F(TrackingTest, ADestroyedRelayHearsNothing) {
    step();
    target->destroy();
    tracked->setStatus(TrackingStatus::Tracked);
    step();
    // The list still holds just the start-up entry, so the status change after destroy() reached
    // no listener.
    EXPECT_EQ(events, (std::vector<std::string>{"lost(hidden)"}));
}

TEST_F(TrackingTest, FocusModeIsAppliedOnStartAndOnResumeOnly) {
    auto& focus = createObject("Camera").addComponent<CameraFocusMode>();
    focus.focusMode = FocusMode::ContinuousAuto;
    CameraDevice& device = ArSession::of(*world).cameraDevice();
    step();
    EXPECT_EQ(device.focusMode(), FocusMode::ContinuousAuto);
    // Set to something else by hand, so that the next checks can tell whether the component wrote
    // the mode again.
    device.setFocusMode(FocusMode::Normal);
    world->setPaused(true);
    EXPECT_EQ(device.focusMode(), FocusMode::Normal) << "nothing on pause";
    world->setPaused(false);
    EXPECT_EQ(device.focusMode(), FocusMode::ContinuousAuto);

    // A mode the device does not support is refused; the previous one stays.
    focus.focusMode = FocusMode::Macro;
    // Pausing and resuming is what makes the component apply its changed field; setting the field
    // alone does nothing to the device.
    world->setPaused(true);
    world->setPaused(false);
    EXPECT_EQ(device.focusMode(), FocusMode::ContinuousAuto);
    EXPECT_TRUE(logTexts().empty());

    focus.sceneObject().destroy();
    step();
    device.setFocusMode(FocusMode::Normal);
    world->setPaused(true);
    world->setPaused(false);
    EXPECT_EQ(device.focusMode(), FocusMode::Normal) << "a destroyed component is not called";
}

} // namespace
