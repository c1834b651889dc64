/*
 * Runs the frame loop and takes components through their lives. Waking a component calls onCreate
 * and onEnabled and queues it; runFirstFrames then calls onFirstFrame and enters it in the frame
 * and fixed lists, which runFrame and runFixedSteps walk. Those lists hold raw pointers, so
 * removal only empties a slot and the gaps are closed when neither list is being walked.
 * Destruction is marked at once but carried out near the end of the step, and a background scene
 * load is picked up at the start of a later one. Hooks can create, disable or destroy nearly
 * anything, hence the index loops, swapped-out queues and Ref checks after calls.
 */
#include "platform/scene/World.h"

#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/detail/WorldAccess.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace refit {

namespace {
std::string defaultAssetsRoot() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("REFIT_ASSETS_DIR"); env && *env)
        return env;
    return "assets";
}

// Bounds the catch-up work after a slow frame; runFixedSteps drops the time still owed once it is
// reached.
constexpr int MaxFixedStepsPerFrame = 10;

// Out of line and cold: the frame loop keeps only the call to it.
[[gnu::cold, gnu::noinline]] void reportHookError(const Component& c, const char* hook) {
    // std::current_exception is only meaningful while the exception is being handled, so this must
    // be called from inside a catch block.
    reportError(c.typeName() + "." + hook, std::current_exception());
}

// The engine's error boundary around a component's hook: what the hook throws is logged with the
// component's type and the hook ("NullReferenceError in Spliter.onFrame: ..."), and the caller
// goes on with the next component. The call is a lambda so that the frame loop keeps a plain
// virtual call.
template <class Call>
inline void callHook(const Component& c, const char* hook, Call call) {
    try {
        call();
    } catch (...) {
        reportHookError(c, hook);
    }
}
} // namespace

World::World(std::string assetsRoot)
    : assets_(std::make_unique<AssetStore>(assetsRoot.empty() ? defaultAssetsRoot() : assetsRoot)) {
    // The persistent scene is held apart from scenes_, so a single-mode load, which swaps that
    // list out, leaves it alone. It is live from the start and needs no goLive.
    persistent_ = std::make_unique<Scene>(*this, "Persistent");
    persistent_->live_ = true;
    // Gives the built-in layer names before a project is set; setProject replaces the whole table.
    project_.layers = {{0, "Default"}, {5, "UI"}};
}

World::~World() {
    shuttingDown_ = true;
    for (auto* s : systemOrder_)
        s->shutdown();
    // Objects go before the systems they may have registered with.
    scenes_.clear();
    persistent_.reset();
    systems_.clear();
}

// ---- Frame loop ---------------------------------------------------------------------------

void World::runSystem(WorldSystem& system, void (WorldSystem::*phase)(), const char* name) {
    // A module's failure (a shader that does not compile, a driver error) is logged like a
    // component's, and the frame goes on.
    try {
        (system.*phase)();
    } catch (...) {
        reportError(detail::typeName(typeid(system)) + "." + name, std::current_exception());
    }
}

// While paused, the call returns before the frame count or a clock moves. Loads come first so that
// a scene activated in this frame also gets its first frames, fixed steps and onFrame in it.
void World::step(float realDelta) {
    if (paused_)
        return;
    // A frame time that is not a number would carry through every clock and curve.
    if (!(realDelta > 0) || !std::isfinite(realDelta))
        realDelta = 0;
    ++time_.frameCount;
    Log::instance().setFrame(time_.frameCount);
    time_.unscaledDeltaTime = realDelta;
    // Only the scaled clock is capped. With a maximum of 0.1 and a scale of 2, a 0.5 second hitch
    // gives a deltaTime of 0.2, while unscaledDeltaTime and realTime take the full 0.5.
    time_.deltaTime = std::min(realDelta, time_.maximumDeltaTime) * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.realTime += realDelta;

    processLoads();
    runFirstFrames();
    runFixedSteps();
    // Fixed steps may have created or enabled components. This second pass gives them onFirstFrame
    // and puts them on the lists in time for this frame's onFrame.
    runFirstFrames();
    // A system is made on first use, which can happen inside a phase and grow systemOrder_.
    // Indexing survives the reallocation that would break an iterator, and the new system still
    // gets this phase.
    for (std::size_t i = 0; i < systemOrder_.size(); ++i)
        runSystem(*systemOrder_[i], &WorldSystem::input, "input");
    runFrame();
    routines_.resumeReady();
    for (std::size_t i = 0; i < systemOrder_.size(); ++i)
        runSystem(*systemOrder_[i], &WorldSystem::animate, "animate");
    for (std::size_t i = 0; i < systemOrder_.size(); ++i)
        runSystem(*systemOrder_[i], &WorldSystem::render, "render");
    // Objects destroyed during the frame are still there for the render phase, but are gone by the
    // time systems run endOfFrame.
    processDestroyed();
    for (std::size_t i = 0; i < systemOrder_.size(); ++i)
        runSystem(*systemOrder_[i], &WorldSystem::endOfFrame, "endOfFrame");
}

void World::setTimeScale(double scale) {
    // Tested first because std::clamp would hand a NaN straight back. Infinities need no test:
    // they clamp to 0 or MaxTimeScale.
    if (std::isnan(scale))
        return;
    time_.timeScale = static_cast<float>(std::clamp(scale, 0.0, MaxTimeScale));
}

void World::advance(double seconds, float dt) {
    // Whole frames are run, so advance(1, 0.3) takes four and ends near 1.2. The small allowance
    // avoids an extra frame when rounding leaves the sum just short of the target.
    double end = time_.realTime + seconds - 1e-9;
    // A hook may pause the world midway; step would then no longer move realTime, so the loop has
    // to end on that too.
    while (time_.realTime < end && !paused_)
        step(dt);
}

void World::setPaused(bool paused) {
    if (paused_ == paused)
        return;
    // Set before the event, so that listeners asking paused() get the new state.
    paused_ = paused;
    applicationPaused.invoke(paused);
}

void World::runFirstFrames() {
    // Components queued by an onFirstFrame land in the fresh queue and are handled by the next
    // pass, within the same call.
    while (!firstFrameQueue_.empty()) {
        std::vector<Ref<Component>> queue;
        queue.swap(firstFrameQueue_);
        for (auto& ref : queue) {
            Component* c = ref.get();
            if (!c)
                continue;
            // Cleared before the checks: a component skipped here because it is disabled can then
            // be queued again when it next wakes.
            c->firstFrameQueued_ = false;
            if (c->firstFrameDone_ || !c->isActiveAndEnabled() || !c->enabledNotified_)
                continue;
            c->firstFrameDone_ = true;
            callHook(*c, "onFirstFrame", [c] { c->onFirstFrame(); });
            // The hook may have disabled its own component; listing it anyway would give onFrame
            // calls to a disabled one.
            if (c->isActiveAndEnabled() && c->enabledNotified_)
                addToLists(*c);
        }
    }
}

void World::runFixedSteps() {
    // Time left over carries to the next frame. With steps of 0.02, a deltaTime of 0.05 runs two
    // and keeps 0.01. The 1e-7 below lets a step run when rounding leaves the sum barely short.
    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    while (fixedAccumulator_ + 1e-7 >= time_.fixedDeltaTime && steps < MaxFixedStepsPerFrame) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        ++steps;
        time_.inFixedStep = true;
        time_.fixedTime += time_.fixedDeltaTime;
        for (std::size_t i = 0; i < systemOrder_.size(); ++i)
            runSystem(*systemOrder_[i], &WorldSystem::fixedStep, "fixedStep");
        // The count is taken up front, so components listed during this step wait for the next
        // one. Removal never shifts entries, which keeps the indices valid.
        std::size_t n = fixedList_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = fixedList_[i];
            // A component marked for destruction stays listed until it is really destroyed, so it
            // has to be skipped here.
            if (!c || c->isDestroying())
                continue;
            callHook(*c, "onFixedStep", [c] { c->onFixedStep(); });
            if (c->noFixedHook_ && c->fixedSlot_ == static_cast<std::int32_t>(i)) {
                fixedList_[i] = nullptr;
                c->fixedSlot_ = -1;
                ++deadFixedSlots_;
            }
        }
        time_.inFixedStep = false;
    }
    // The backlog is dropped, or slow frames would pile up ever more steps. With steps of 0.02, a
    // deltaTime of 0.3 runs ten of them and discards the remaining 0.1.
    if (steps == MaxFixedStepsPerFrame)
        fixedAccumulator_ = 0;
}

void World::runFrame() {
    std::size_t n = frameList_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = frameList_[i];
        if (!c || c->isDestroying())
            continue;
        callHook(*c, "onFrame", [c] { c->onFrame(); });
        // A component with noFrameHook_ set once the call returns gives up its slot. The index
        // check matters because the hook may have had it removed and listed again elsewhere; this
        // entry was then already emptied and counted.
        if (c->noFrameHook_ && c->frameSlot_ == static_cast<std::int32_t>(i)) {
            frameList_[i] = nullptr;
            c->frameSlot_ = -1;
            ++deadFrameSlots_;
        }
    }
    // Closes the gaps, keeping the order and giving each moved component its new slot. It must not
    // run during a walk of either list, since it shifts entries.
    auto compact = [](std::vector<Component*>& list, std::size_t& dead,
                      std::int32_t Component::*slot) {
        // Waits until the gaps are worth the pass: a list of 100 is compacted from 58 empty slots,
        // and one shorter than 16 is left alone.
        if (dead * 2 < list.size() + 16)
            return;
        std::size_t w = 0;
        for (std::size_t r = 0; r < list.size(); ++r)
            if (list[r]) {
                list[w] = list[r];
                list[w]->*slot = static_cast<std::int32_t>(w);
                ++w;
            }
        list.resize(w);
        dead = 0;
    };
    compact(frameList_, deadFrameSlots_, &Component::frameSlot_);
    compact(fixedList_, deadFixedSlots_, &Component::fixedSlot_);
}

// ---- Lifecycle ----------------------------------------------------------------------------

void World::addToLists(Component& c) {
    // A slot is the component's index in the list, or -1 when it is not listed. Testing it makes
    // repeated calls harmless and prevents a double entry, which would call the hook twice a
    // frame.
    if (!c.noFrameHook_ && c.frameSlot_ < 0) {
        c.frameSlot_ = static_cast<std::int32_t>(frameList_.size());
        frameList_.push_back(&c);
    }
    if (!c.noFixedHook_ && c.fixedSlot_ < 0) {
        c.fixedSlot_ = static_cast<std::int32_t>(fixedList_.size());
        fixedList_.push_back(&c);
    }
}

void World::removeFromLists(Component& c) {
    if (c.frameSlot_ >= 0) {
        // Emptied rather than erased: a walk may be in progress, and the slots of later components
        // must stay true.
        frameList_[static_cast<std::size_t>(c.frameSlot_)] = nullptr;
        c.frameSlot_ = -1;
        ++deadFrameSlots_;
    }
    if (c.fixedSlot_ >= 0) {
        fixedList_[static_cast<std::size_t>(c.fixedSlot_)] = nullptr;
        c.fixedSlot_ = -1;
        ++deadFixedSlots_;
    }
}

void World::queueFirstFrame(Component& c) {
    // Switching a component off and on before its first frame reaches this twice; the flag keeps
    // it to one entry.
    if (c.firstFrameQueued_)
        return;
    c.firstFrameQueued_ = true;
    firstFrameQueue_.emplace_back(&c);
}

// Brings a component as far as its state allows, and can be called repeatedly: created_ and
// enabledNotified_ make each hook run once per transition. Both are set before their hook, so a
// nested wake from inside it does not repeat the call.
void World::wake(Component& c) {
    if (c.isDestroying() || !c.owner_->activeInHierarchy())
        return;
    // Each hook may lead to the component's own destruction, so the Ref is tested before the
    // component is touched again.
    Ref<Component> ref(&c);
    if (!c.created_) {
        c.created_ = true;
        callHook(c, "onCreate", [&c] { c.onCreate(); });
        if (!ref)
            return;
    }
    if (c.isActiveAndEnabled() && !c.enabledNotified_) {
        c.enabledNotified_ = true;
        callHook(c, "onEnabled", [&c] { c.onEnabled(); });
        if (!ref || !c.isActiveAndEnabled())
            return;
        // onFirstFrame runs once in a component's life. One that is enabled again after it goes
        // straight back to the lists.
        if (c.firstFrameDone_)
            addToLists(c);
        else
            queueFirstFrame(c);
    }
}

void World::sleep(Component& c) {
    if (c.enabledNotified_) {
        c.enabledNotified_ = false;
        // Done before the hook, so that a component switched on again from within onDisabled keeps
        // the entries it gains there.
        removeFromLists(c);
        callHook(c, "onDisabled", [&c] { c.onDisabled(); });
    }
    // Disabling only the component leaves its routines running; they stop when its object is
    // inactive in the hierarchy.
    if (!c.owner_->activeInHierarchy())
        routines_.stopAll(c);
}

void World::objectActivated(SceneObject& object) {
    Ref<SceneObject> ref(&object);
    for (std::size_t i = 0; i < object.components_.size() && ref; ++i)
        wake(*object.components_[i]);
}

void World::componentAttached(Component& c) {
    wake(c);
}

void World::componentEnabledChanged(Component& c) {
    if (c.isActiveAndEnabled())
        wake(c);
    else
        sleep(c);
}

void World::goLive(Scene& scene) {
    scene.live_ = true;
    // Visits parents before their children and skips inactive branches, whose components get
    // onCreate only once they are activated. The lambda takes itself as a parameter in order to
    // recurse.
    auto walk = [this](auto& self, SceneObject& o) -> void {
        if (!o.activeInHierarchy() || o.isDestroying())
            return;
        Ref<SceneObject> ref(&o);
        objectActivated(o);
        for (std::size_t i = 0; ref && i < o.children_.size(); ++i)
            self(self, *o.children_[i]);
    };
    for (std::size_t i = 0; i < scene.roots_.size(); ++i)
        walk(walk, *scene.roots_[i]);
}

// ---- Destruction --------------------------------------------------------------------------

void World::destroy(SceneObject& object) {
    if (object.isDestroying())
        return;
    // From the call on nothing of the subtree runs: no hooks but the closing ones, no routines.
    object.forEachInSubtree([this](SceneObject& o) {
        WorldAccess::markDestroying(o);
        for (auto& c : o.components()) {
            WorldAccess::markDestroying(*c);
            routines_.stopAll(*c);
        }
    });
    // Held as a Ref, so an object that goes earlier, say along with its parent, is simply skipped
    // when the queue is processed.
    destroyObjects_.emplace_back(&object);
}

void World::destroy(Component& component) {
    if (component.isDestroying())
        return;
    WorldAccess::markDestroying(component);
    routines_.stopAll(component);
    destroyComponents_.emplace_back(&component);
}

// Runs the closing hooks without freeing the component; that is left to the caller. onDisabled and
// onDestroyed are called only if onEnabled and onCreate were.
void World::destroyComponentNow(Component& c) {
    Ref<Component> ref(&c);
    if (c.enabledNotified_) {
        c.enabledNotified_ = false;
        callHook(c, "onDisabled", [&c] { c.onDisabled(); });
    }
    if (!ref)
        return;
    removeFromLists(c);
    // Stopped again because onDisabled may have started new routines.
    routines_.stopAll(c);
    if (c.created_) {
        callHook(c, "onDestroyed", [&c] { c.onDestroyed(); });
    }
}

void World::destroyNow(SceneObject& object) {
    // Hooks for the whole subtree first, then the objects go in one piece.
    std::vector<Ref<Component>> components;
    object.forEachInSubtree([&](SceneObject& o) {
        // Marked here as well, since activateStaged comes straight to this method without going
        // through destroy.
        WorldAccess::markDestroying(o);
        for (auto& c : o.components()) {
            WorldAccess::markDestroying(*c);
            components.emplace_back(c.get());
        }
    });
    for (auto& ref : components)
        if (Component* c = ref.get())
            destroyComponentNow(*c);
    // Looked up after the hooks, which may have changed the object's parent.
    auto& list = object.parent() ? WorldAccess::children(*object.parent())
                                 : WorldAccess::roots(*object.scene());
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &object; });
    if (it != list.end()) {
        // Ownership moves out first, so the list is already consistent when the object's
        // destructor runs at the end of this block.
        std::unique_ptr<SceneObject> doomed = std::move(*it);
        list.erase(it);
    }
}

void World::processDestroyed() {
    // Closing hooks may destroy more, which the next round picks up. The limit keeps hooks that go
    // on doing so from hanging the frame; what is left waits for the next one.
    for (int round = 0; round < 8 && (!destroyObjects_.empty() || !destroyComponents_.empty());
         ++round) {
        std::vector<Ref<Component>> comps;
        comps.swap(destroyComponents_);
        for (auto& ref : comps) {
            Component* c = ref.get();
            if (!c)
                continue;
            destroyComponentNow(*c);
            if (!ref)
                continue;
            auto& list = c->owner_->components_;
            auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
            if (it != list.end()) {
                std::unique_ptr<Component> doomed = std::move(*it);
                list.erase(it);
            }
        }
        std::vector<Ref<SceneObject>> objects;
        objects.swap(destroyObjects_);
        for (auto& ref : objects)
            if (SceneObject* o = ref.get())
                destroyNow(*o);
    }
}

// ---- Scenes -------------------------------------------------------------------------------

void World::setProject(Project project) {
    project_ = std::move(project);
    assets_->setLanguage(project_.settings.language);
    // emplace leaves an existing entry alone, so a project's own names for layers 0 and 5 win.
    project_.layers.emplace(0, "Default");
    project_.layers.emplace(5, "UI");
}

Scene& World::createScene(std::string name) {
    auto scene = std::make_unique<Scene>(*this, std::move(name));
    scene->live_ = true;
    scenes_.push_back(std::move(scene));
    return *scenes_.back();
}

std::unique_ptr<Scene> World::parseScene(const std::string& assetPath, int buildIndex) {
    return SceneFile::load(*this, assetPath, buildIndex);
}

void World::activateStaged(std::unique_ptr<Scene> scene, LoadMode mode) {
    // Single mode: the replaced scenes leave the list first, the new scene comes to life, the
    // report goes out, and only then are the replaced scenes' objects destroyed, so that a
    // handler of the report can still keep one of them across the load.
    std::vector<std::unique_ptr<Scene>> replaced;
    if (mode == LoadMode::Single)
        replaced.swap(scenes_);
    Scene& ref = *scene;
    scenes_.push_back(std::move(scene));
    goLive(ref);
    sceneLoaded.invoke(ref, mode);
    for (auto& s : replaced) {
        // Roots are taken from the front until none is left, as hooks may change the list. The
        // check after destroyNow compares addresses only, because the object may be gone by then.
        while (!s->roots_.empty()) {
            SceneObject& root = *s->roots_.front();
            destroyNow(root);
            if (!s->roots_.empty() && s->roots_.front().get() == &root)
                s->roots_.erase(s->roots_.begin());
        }
    }
    if (mode == LoadMode::Single) {
        // The new scene holds what it uses and kept objects hold theirs: what only the store
        // still holds belonged to the replaced scenes alone.
        replaced.clear();
        assets_->forgetUnused();
    }
}

Scene& World::addScene(std::unique_ptr<Scene> staged, LoadMode mode) {
    Scene& ref = *staged;
    activateStaged(std::move(staged), mode);
    return ref;
}

Scene& World::loadScene(const std::string& assetPath, LoadMode mode) {
    // Parsing comes before any change to the loaded scenes, so a failure here leaves them as they
    // were.
    auto scene = parseScene(assetPath, -1);
    for (std::size_t i = 0; i < project_.scenes.size(); ++i)
        if (project_.scenes[i] == assetPath)
            scene->buildIndex_ = static_cast<int>(i);
    Scene& ref = *scene;
    activateStaged(std::move(scene), mode);
    return ref;
}

Scene& World::loadScene(int buildIndex, LoadMode mode) {
    if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= project_.scenes.size())
        throw SceneLoadError(fmt::format("build index {} is outside the "
                                         "scene list of {} scenes",
                                         buildIndex, project_.scenes.size()));
    auto scene = parseScene(project_.scenes[static_cast<std::size_t>(buildIndex)], buildIndex);
    Scene& ref = *scene;
    activateStaged(std::move(scene), mode);
    return ref;
}

std::shared_ptr<SceneLoadOperation> World::loadSceneAsync(int buildIndex, LoadMode mode) {
    if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= project_.scenes.size()) {
        logError("Scene with build index {} cannot be loaded: the build's scene list "
                 "has {} scenes",
                 buildIndex, project_.scenes.size());
        return nullptr;
    }
    auto op = std::make_shared<SceneLoadOperation>();
    op->buildIndex_ = buildIndex;
    op->path = project_.scenes[static_cast<std::size_t>(buildIndex)];
    op->mode = mode;
    loads_.push_back(op);
    return op;
}

void World::processLoads() {
    // Reading and building the scene takes one frame, activating it the next, so that a
    // caller sees the progress move before the switch.
    std::vector<std::shared_ptr<SceneLoadOperation>> pending;
    // Swapped out first, so operations put back below, and loads started by hooks during
    // activation, wait for the next frame.
    pending.swap(loads_);
    for (auto& op : pending) {
        if (op->stage_ == 0) {
            try {
                op->staged = parseScene(op->path, op->buildIndex_);
                op->progress_ = 0.9f;
                op->stage_ = 1;
                loads_.push_back(op);
            } catch (const std::exception& e) {
                logError(e.what());
                // A failed load also counts as done, so code waiting on isDone() is released and
                // must ask failed(). The operation is not queued again.
                op->failed_ = true;
                op->done_ = true;
            }
        } else {
            op->progress_ = 1.0f;
            // Set before activation, so hooks and sceneLoaded handlers already see the load as
            // done.
            op->done_ = true;
            activateStaged(std::move(op->staged), op->mode);
        }
    }
}

void World::keepAcrossLoads(SceneObject& object) {
    if (object.persistent())
        return;
    if (object.parent())
        object.setParent(nullptr, true);
    auto& from = WorldAccess::roots(*object.scene());
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == &object; });
    if (it == from.end())
        return;
    // Only the owning pointer changes hands. The object keeps its address, so existing pointers to
    // it stay valid.
    std::unique_ptr<SceneObject> moved = std::move(*it);
    from.erase(it);
    WorldAccess::setScene(object, persistent_.get());
    persistent_->roots_.push_back(std::move(moved));
}

std::vector<Scene*> World::allScenes() const {
    std::vector<Scene*> out;
    for (auto& s : scenes_)
        out.push_back(s.get());
    // The persistent scene comes last, so findObject prefers a match in a loaded scene.
    out.push_back(persistent_.get());
    return out;
}

SceneObject* World::findObject(std::string_view path) const {
    for (Scene* s : allScenes())
        if (SceneObject* o = s->find(path))
            return o;
    return nullptr;
}

int World::layerFromName(std::string_view name) const {
    for (auto& [n, s] : project_.layers)
        if (s == name)
            return n;
    return -1;
}

std::string World::layerName(int layer) const {
    // find rather than operator[], which would add an entry for an unknown number; such a number
    // gives an empty name.
    auto it = project_.layers.find(layer);
    return it == project_.layers.end() ? std::string() : it->second;
}

ResolveContext World::resolveContext(Scene* scene) {
    ResolveContext c;
    c.scene = scene;
    c.world = this;
    c.assets = assets_.get();
    return c;
}

} // namespace refit
