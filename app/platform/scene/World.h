#pragma once
// The world: the engine's frame loop, its time, the loaded scenes and the scene list, routines,
// deferred destruction, and the systems of the platform modules (physics, tweens, rendering...).
//
// Frame order (step): scene loads that are due; onFirstFrame of new components; fixed steps
// (systems' fixedStep, then onFixedStep) as many as the scaled time asks; systems' input phase;
// onFrame; routine resumptions; systems' animate phase (tweens, animators); systems' render
// phase; deferred destruction.

#include "platform/core/Time.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/scene/Event.h"
#include "platform/scene/Project.h"
#include "platform/scene/Scene.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace refit {

class AssetStore;
class World;

enum class LoadMode { Single, Additive };

// A system of a platform module, run by the world in the phases of its frame. Each world makes
// at most one of each type, on first use (World::system<T>()).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void fixedStep() {}
    virtual void input() {}
    virtual void animate() {}
    virtual void render() {}
    virtual void endOfFrame() {}
    // Before the world's objects go: drop anything that points at them.
    virtual void shutdown() {}
};

// A scene load running in the background, over frames.
class SceneLoadOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    int buildIndex() const { return buildIndex_; }

private:
    friend class World;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
    int buildIndex_ = -1;
    int stage_ = 0;
    std::string path;
    LoadMode mode = LoadMode::Single;
    std::unique_ptr<Scene> staged;
};

class World {
public:
    // assetsRoot: the assets folder; empty uses REFIT_ASSETS_DIR from the environment or
    // "assets".
    explicit World(std::string assetsRoot = {});
    ~World();
    World(const World&) = delete;

    // ---- Time and the frame loop
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    static constexpr double MaxTimeScale = 100;
    // Clamped to 0..MaxTimeScale; a scale that is not a number leaves the scale as it was.
    void setTimeScale(double scale);
    // One frame of realDelta seconds.
    void step(float realDelta);
    // Frames of dt until at least seconds have passed in real time.
    void advance(double seconds, float dt = 1.0f / 60.0f);
    std::int64_t frameCount() const { return time_.frameCount; }

    // ---- Application
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Pausing fires applicationPaused(true); while paused, step() runs no frame.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    Event<World, bool> applicationPaused;

    // ---- Scenes
    void setProject(Project project);
    const Project& project() const { return project_; }
    AssetStore& assets() { return *assets_; }
    // An empty live scene (tests and code-built scenes).
    Scene& createScene(std::string name);
    // Loads a scene file at once, replacing (Single) or joining the loaded scenes. Throws
    // SceneLoadError, leaving the loaded scenes untouched.
    Scene& loadScene(const std::string& assetPath, LoadMode mode = LoadMode::Single);
    Scene& loadScene(int buildIndex, LoadMode mode = LoadMode::Single);
    // Starts a background load over frames. An index outside the scene list is reported in the
    // log and gives nullptr.
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(int buildIndex,
                                                       LoadMode mode = LoadMode::Single);
    // Brings a scene built by SceneFile::parse to life, as a load would.
    Scene& addScene(std::unique_ptr<Scene> staged, LoadMode mode = LoadMode::Single);
    const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
    // The first loaded scene; nullptr when none.
    Scene* activeScene() const { return scenes_.empty() ? nullptr : scenes_.front().get(); }
    // Where objects kept across loads live.
    Scene& persistentScene() { return *persistent_; }
    // Makes a root object survive scene loads (a child is made a root first).
    void keepAcrossLoads(SceneObject& object);
    // Fired after a scene has been created (its components have had onCreate and onEnabled) and
    // before their onFirstFrame. In a single-mode load the replaced scenes are out of the list
    // but their objects still exist during the report (a handler may keep one across the load
    // with keepAcrossLoads); they are destroyed right after it, in the same frame, and then the
    // assets only they used leave the asset store (AssetStore::forgetUnused): a later load of
    // such a path reads it again.
    Event<World, Scene&, LoadMode> sceneLoaded;

    // Layer numbers and names: 0 "Default", 5 "UI", and the project's own.
    int layerFromName(std::string_view name) const; // -1 when unknown
    std::string layerName(int layer) const;

    // ---- Lookups over every loaded scene and the persistent one
    SceneObject* findObject(std::string_view path) const;
    template <class T>
    T* findComponent(bool includeInactive = false) const {
        for (Scene* s : allScenes())
            if (T* t = s->template findComponent<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Scene* s : allScenes())
            for (T* t : s->template findComponents<T>(includeInactive))
                out.push_back(t);
        return out;
    }
    std::vector<Scene*> allScenes() const;

    // ---- Destruction, deferred to the end of the frame
    void destroy(SceneObject& object);
    void destroy(Component& component);

    // ---- Cloning: copies an object with its components and children, as a new root of the
    // original's scene (or under parent). References inside the copied subtree are remapped to
    // the copy; others keep their targets.
    SceneObject& clone(const SceneObject& original, SceneObject* parent = nullptr);

    RoutineScheduler& routines() { return routines_; }

    template <class S>
    S& system() {
        auto it = systems_.find(typeid(S));
        if (it == systems_.end()) {
            auto created = std::make_unique<S>(*this);
            S& ref = *created;
            systemOrder_.push_back(created.get());
            systems_.emplace(typeid(S), std::move(created));
            return ref;
        }
        return static_cast<S&>(*it->second);
    }
    template <class S>
    S* findSystem() const {
        auto it = systems_.find(typeid(S));
        return it == systems_.end() ? nullptr : static_cast<S*>(it->second.get());
    }

    // The context that resolves paths against the loaded scenes.
    ResolveContext resolveContext(Scene* scene = nullptr);

    // ---- Used by objects and components
    void objectActivated(SceneObject& object);
    void componentAttached(Component& component);
    void componentEnabledChanged(Component& component);

private:
    void runSystem(WorldSystem& system, void (WorldSystem::*phase)(), const char* name);
    void runFirstFrames();
    void runFixedSteps();
    void runFrame();
    void processLoads();
    void processDestroyed();
    void goLive(Scene& scene);
    void activateStaged(std::unique_ptr<Scene> scene, LoadMode mode);
    void destroyNow(SceneObject& object);
    void destroyComponentNow(Component& component);
    void wake(Component& component);
    void sleep(Component& component);
    void queueFirstFrame(Component& component);
    void addToLists(Component& component);
    void removeFromLists(Component& component);
    std::unique_ptr<Scene> parseScene(const std::string& assetPath, int buildIndex);

    Time time_;
    RoutineScheduler routines_{time_};
    Project project_;
    std::unique_ptr<AssetStore> assets_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> persistent_;
    std::vector<std::shared_ptr<SceneLoadOperation>> loads_;
    std::vector<Ref<Component>> firstFrameQueue_;
    std::vector<Component*> frameList_;
    std::vector<Component*> fixedList_;
    std::size_t deadFrameSlots_ = 0;
    std::size_t deadFixedSlots_ = 0;
    std::vector<Ref<SceneObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    std::unordered_map<std::type_index, std::unique_ptr<WorldSystem>> systems_;
    std::vector<WorldSystem*> systemOrder_;
    double fixedAccumulator_ = 0;
    bool quitRequested_ = false;
    bool paused_ = false;
    bool shuttingDown_ = false;
};

} // namespace refit
