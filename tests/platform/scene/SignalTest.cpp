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
    source->fired.invoke();
    EXPECT_EQ(journal(), (std::vector<std::string>{"Sink.Ping", "Sink.Take(int)", "code"}));
    EXPECT_EQ(sink->received, 7);

    source->fired.removeAllListeners();
    journal().clear();
    source->fired.invoke();
    EXPECT_EQ(journal(), (std::vector<std::string>{"Sink.Ping", "Sink.Take(int)"}));

    // Without a fixed argument the signal's own value is handed on, choosing the overload.
    source->firedInt.invoke(3);
    EXPECT_EQ(sink->received, 3);
}

TEST_F(SignalTest, AnAuthoredFixedArgumentWinsOverTheSignalsValue) {
    auto& source = createObject("Source").addComponent<Recorder>();
    auto& sink = createObject("Sink").addComponent<Recorder>();
    source.firedInt.addAuthored({Ref<EngineObject>(&sink), "Take", Value(7)});
    source.firedInt.invoke(3);
    EXPECT_EQ(sink.received, 7);
}

TEST_F(SignalTest, ListenerOfADestroyedTargetIsSkipped) {
    auto& source = createObject("Source").addComponent<Recorder>();
    auto& owner = createObject("Owner").addComponent<Recorder>();
    journal().clear();
    int calls = 0;
    source.fired.addListener([&] { ++calls; }, &owner);
    source.fired.addAuthored({Ref<EngineObject>(&owner), "Ping", std::nullopt});
    owner.sceneObject().destroy();
    source.fired.invoke();
    step();
    source.fired.invoke();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "Owner.Ping"), 0);
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

TEST_F(SignalTest, AFailingListenerIsLoggedAndTheNextOneStillRuns) {
    auto& source = createObject("Source").addComponent<Recorder>();
    auto& sink = createObject("Sink").addComponent<Recorder>();
    journal().clear();
    source.fired.addAuthored({Ref<EngineObject>(&sink), "Fail", std::nullopt});
    source.fired.addAuthored({Ref<EngineObject>(&sink), "Ping", std::nullopt});
    source.fired.invoke();
    EXPECT_EQ(journal(), (std::vector<std::string>{"Sink.Ping"}));
    ASSERT_EQ(logTexts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(logTexts(LogLevel::Error)[0],
              "NullReferenceError in Recorder.Fail: reference to Target is empty or destroyed");
}

TEST_F(SignalTest, ObjectTargetReachesTheObjectsOwnOperations) {
    auto& source = createObject("Source").addComponent<Recorder>();
    SceneObject& panel = createObject("Panel");
    source.fired.addAuthored({Ref<EngineObject>(&panel), "SetActive", Value(false)});
    source.fired.invoke();
    EXPECT_FALSE(panel.activeSelf());
}

} // namespace
