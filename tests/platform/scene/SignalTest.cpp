/*
 * Checks signals, through which a component calls listeners that are either authored, as a target,
 * an operation name and an optional argument, or added in code as functions. Recorder supplies
 * both ends: its Fire and FireInt invoke its own signals, and its operations write to the shared
 * journal, which the tests compare in order. Code listeners end with removeAllListeners, with
 * their owner or with their Connection, while authored ones stay and are skipped once their target
 * is destroyed. The journal is cleared before firing wherever its exact content matters.
 */
#include "platform/Recorder.h"
#include "support/TestWorld.h"

#include "platform/scene/SceneFile.h"

#include <algorithm>

using namespace refit;
using namespace refit::test;

namespace {

class SignalTest : public WorldTest {
protected:
    SignalTest() {
        registerTestTypes();
        journal().clear();
    }
};

TEST_F(SignalTest, AuthoredListenersRunFirstAndSurviveRemovingCodeListeners) {
    // The three listeners cover the ways an argument is found: Ping has none, the first Take has a
    // fixed 7, and the Take on firedInt has to use the value of the signal.
    world->addScene(SceneFile::parse(*world, R"({"objects": [
        {"name": "Source", "components": [{"type": "Recorder",
            "fired": [{"target": "Sink#Recorder", "op": "Ping"},
                      {"target": "Sink#Recorder", "op": "Take", "arg": 7}],
            "firedInt": [{"target": "Sink#Recorder", "op": "Take"}]}]},
        {"name": "Sink", "components": [{"type": "Recorder"}]}]})",
                                     "signals.json"));
    auto* source = world->findObject("Source")->getComponent<Recorder>();
    auto* sink = world->findObject("Sink")->getComponent<Recorder>();
    journal().clear();
    source->fired.addListener([] { journal().push_back("code"); });
    source->Fire();
    EXPECT_EQ(journal(), (std::vector<std::string>{"Sink.Ping", "Sink.Take(int)", "code"}));
    EXPECT_EQ(sink->received, 7);

    // Only "code" disappears from the next run; the listeners that came with the scene are not
    // code's to remove.
    source->fired.removeAllListeners();
    journal().clear();
    source->Fire();
    EXPECT_EQ(journal(), (std::vector<std::string>{"Sink.Ping", "Sink.Take(int)"}));

    // Without a fixed argument the signal's own value is handed on, choosing the overload.
    source->FireInt(3);
    EXPECT_EQ(sink->received, 3);
}

TEST_F(SignalTest, AnAuthoredFixedArgumentWinsOverTheSignalsValue) {
    auto& source = createObject("Source").addComponent<Recorder>();
    auto& sink = createObject("Sink").addComponent<Recorder>();
    source.firedInt.addAuthored({Ref<EngineObject>(&sink), "Take", Value(7)});
    source.FireInt(3);
    EXPECT_EQ(sink.received, 7);
}

TEST_F(SignalTest, ListenerOfADestroyedTargetIsSkipped) {
    auto& source = createObject("Source").addComponent<Recorder>();
    auto& owner = createObject("Owner").addComponent<Recorder>();
    journal().clear();
    int calls = 0;
    // The second argument ties the function to an owner, so it falls silent with that component
    // even though the function itself does not use it.
    source.fired.addListener([&] { ++calls; }, &owner);
    source.fired.addAuthored({Ref<EngineObject>(&owner), "Ping", std::nullopt});
    owner.sceneObject().destroy();
    // Fired once between destroy and the next step and once after it: a target counts as gone from
    // the call to destroy on, and skipping it is normal, so nothing is logged as an error.
    source.Fire();
    step();
    source.Fire();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "Owner.Ping"), 0);
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

TEST_F(SignalTest, AFailingListenerIsLoggedAndTheNextOneStillRuns) {
    auto& source = createObject("Source").addComponent<Recorder>();
    auto& sink = createObject("Sink").addComponent<Recorder>();
    journal().clear();
    // Fail comes first on purpose: its exception has to be caught around that single call, or Ping
    // would never be reached.
    source.fired.addAuthored({Ref<EngineObject>(&sink), "Fail", std::nullopt});
    source.fired.addAuthored({Ref<EngineObject>(&sink), "Ping", std::nullopt});
    source.Fire();
    EXPECT_EQ(journal(), (std::vector<std::string>{"Sink.Ping"}));
    ASSERT_EQ(logTexts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(logTexts(LogLevel::Error)[0],
              "NullReferenceError in Recorder.Fail: reference to Target is empty or destroyed");
}

TEST_F(SignalTest, ObjectTargetReachesTheObjectsOwnOperations) {
    auto& source = createObject("Source").addComponent<Recorder>();
    SceneObject& panel = createObject("Panel");
    // The target is the object itself and not one of its components, so the operation is looked up
    // among those of SceneObject.
    source.fired.addAuthored({Ref<EngineObject>(&panel), "SetActive", Value(false)});
    source.Fire();
    EXPECT_FALSE(panel.activeSelf());
}

// Firing is the owner's: code elsewhere can subscribe but not fire.
template <class S>
concept Fireable = requires(S& s) {
    s.invoke();
};
// Access is checked inside a requires expression, so an invoke that cannot be reached from here
// makes the concept false instead of breaking the build. Making it public would stop the
// compilation at this line. If invoke is renamed the concept must follow, as it is also false for
// a type without that name.
static_assert(!Fireable<Signal<Recorder>>);

TEST_F(SignalTest, ACodeSubscriptionLastsAsLongAsItsConnection) {
    auto& source = createObject("Source").addComponent<Recorder>();
    std::vector<std::string> heard;
    auto listen = [&](const char* name) {
        // heard is captured by reference and must outlive the subscriptions; name is copied,
        // because the parameter is gone when listen returns.
        return source.firedInt.connect(
            [&heard, name](int v) { heard.push_back(name + std::to_string(v)); });
    };
    Connection kept = listen("kept");
    Connection moved;
    {
        // This handle ends with the block, so "scoped" hears 1 but not 2. The one for "moved" is
        // assigned to a variable outside and goes on listening.
        Connection scoped = listen("scoped");
        moved = listen("moved");
        source.FireInt(1);
    }
    Connection reassigned = listen("first");
    reassigned = listen("second"); // ends the first
    Connection ended = listen("ended");
    ended.disconnect();
    EXPECT_FALSE(ended.connected());
    source.FireInt(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"kept1", "scoped1", "moved1", "kept2", "moved2",
                                               "second2"}));
    EXPECT_TRUE(kept.connected());
    // Moving hands the subscription over: it continues under taken, and kept is left as an empty
    // handle that reports no connection.
    Connection taken = std::move(kept);
    EXPECT_FALSE(kept.connected());
    EXPECT_TRUE(taken.connected());

    // Removing every code listener ends the connections too; the handles stay harmless.
    source.firedInt.removeAllListeners();
    EXPECT_FALSE(taken.connected());
    heard.clear();
    source.FireInt(3);
    EXPECT_TRUE(heard.empty());
}

TEST_F(SignalTest, AConnectionMayOutliveItsSignal) {
    Connection connection;
    {
        auto& source = createObject("Source").addComponent<Recorder>();
        connection = source.fired.connect([] {});
        EXPECT_TRUE(connection.connected());
        // The signal is part of the component, so it goes with the object. The handle must notice
        // this by itself and make disconnect do nothing, for there is no signal left to call.
        source.sceneObject().destroy();
        step();
    }
    EXPECT_FALSE(connection.connected());
    connection.disconnect();
}

} // namespace
