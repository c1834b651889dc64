/*
 * Supplies components for tests of hooks, signals, references and requirements. One journals its
 * calls, one throws on each frame and one demands the first beside it. registerTestTypes adds all
 * three to the shared registry. Nothing here empties the journal, so a test that compares it has
 * to clear it first.
 */
#pragma once
// A component that writes every hook it receives into a shared journal, for order tests.

#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"

#include <string>
#include <vector>

namespace refit::test {

// A static inside an inline function is one vector for the whole program, whichever source file
// calls it. The reference lets a test clear it.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

class Recorder : public Component {
    REFIT_TYPE(Recorder, Component)

public:
    std::string label;
    int frames = 0;
    Ref<SceneObject> target;
    Ref<Recorder> peer;
    std::vector<Ref<SceneObject>> targets;
    Signal<Recorder> fired;
    Signal<Recorder, int> firedInt;
    // Stays -1 until the int overload runs, so a call with 0 can be told from no call.
    int received = -1;
    float receivedFloat = 0;

    int framesCount() const { return frames; }
    void note(const std::string& hook) { journal().push_back(name() + "." + hook); }
    // The label wins over the object's name, which keeps two recorders on one object apart: label
    // "a" gives "a.onFrame".
    std::string name() const { return label.empty() ? sceneObject().name() : label; }

    void onCreate() override { note("onCreate"); }
    void onEnabled() override { note("onEnabled"); }
    void onFirstFrame() override { note("onFirstFrame"); }
    void onFrame() override {
        ++frames;
        note("onFrame");
    }
    void onDisabled() override { note("onDisabled"); }
    void onDestroyed() override { note("onDestroyed"); }

    void Ping() { note("Ping"); }
    void Take(int v) {
        received = v;
        note("Take(int)");
    }
    void Take(float v) {
        receivedFloat = v;
        note("Take(float)");
    }
    void Fail() { throwNullReference("reference to Target"); }
    void Fire() { fired.invoke(); }
    void FireInt(int v) { firedInt.invoke(v); }
};

// Both overloads of Take are bound under one name. The casts pick the overload, since the bare
// member address would be ambiguous.
inline void Recorder::bind(TypeBuilder<Recorder>& t) {
    t.field("label", &Recorder::label)
        .field("target", &Recorder::target)
        .field("peer", &Recorder::peer)
        .field("targets", &Recorder::targets)
        .field("fired", &Recorder::fired)
        .field("firedInt", &Recorder::firedInt)
        .property("frames", &Recorder::framesCount)
        .op("Ping", &Recorder::Ping)
        .op("Take", static_cast<void (Recorder::*)(int)>(&Recorder::Take))
        .op("Take", static_cast<void (Recorder::*)(float)>(&Recorder::Take))
        .op("Fail", &Recorder::Fail);
}

// Throws from its frame hook, as a component meeting an empty reference would.
class Faulty : public Component {
    REFIT_TYPE(Faulty, Component)

public:
    int frames = 0;
    void onFrame() override {
        // Counted before the throw, so the number shows how often the hook was entered although it
        // never completes.
        ++frames;
        throwNullReference("reference to Target");
    }
};
inline void Faulty::bind(TypeBuilder<Faulty>&) {}

// Needs a Recorder beside it.
class Dependent : public Component {
    REFIT_TYPE(Dependent, Component)
};
inline void Dependent::bind(TypeBuilder<Dependent>& t) {
    // Names the Recorder as a required neighbour; the component has no behaviour beyond this.
    t.requiresComponent<Recorder>();
}

inline void registerTestTypes() {
    auto& r = TypeRegistry::instance();
    r.add<Recorder>();
    r.add<Faulty>();
    r.add<Dependent>();
}

} // namespace refit::test
