#pragma once
// The base of every scene component: attached to one scene object, called by the engine through
// its hooks, reflected for scene data.
//
// Lifecycle: onCreate when the component comes to life with its (active) object, onEnabled when
// it becomes enabled on an active object, onFirstFrame once before its first onFrame, onFrame
// every frame and onFixedStep every physics step while enabled on an active object, onDisabled,
// and onDestroyed at the end of the frame in which it or its object was destroyed.

#include "platform/routine/Routine.h"
#include "platform/scene/EngineObject.h"
#include "platform/scene/Reflection.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace refit {

class SceneObject;
class World;
class Scene;
class RenderImage;
class Collider;

namespace detail {
// Set by Component's own onImageRendered, which does nothing: how the renderer tells the
// components that have image steps from those that have none.
inline thread_local bool imageHookMissing = false;
} // namespace detail

// How an image step takes part in its camera's rendering this frame; the renderer asks each step
// just before the camera draws, so that a picture goes through a work copy only when a step
// changes it.
enum class ImageStepUse {
    // The camera draws into a work copy; onImageRendered(copy, target) makes the target.
    Transform,
    // The step would leave the picture as it is: skipped this frame.
    PassThrough,
    // The step only reads the finished picture or draws over it: the camera draws straight into
    // its target, then onImageDrawn(target) runs. Next to a step that transforms, the step runs
    // through onImageRendered instead, so it keeps one.
    AfterDraw,
    // Nothing reads what the camera draws this frame: the camera is not drawn at all.
    Unused,
};

class Component : public EngineObject {
    REFIT_TYPE(Component, void)

public:
    Component() = default;
    ~Component() override;

    // The object the component is attached to; valid for the component's whole life.
    SceneObject& sceneObject() const { return *owner_; }
    World& world() const { return *world_; }
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Shorthands for lookups on the component's own object.
    template <class T>
    T* getComponent() const;

    // Runs the routine up to its first wait now; see Routine.h.
    RoutineHandle startRoutine(Routine routine, std::string_view name = {});
    void stopRoutine(const RoutineHandle& handle);
    void stopAllRoutines();

    // Destroys this component at the end of the frame.
    void destroy();

    // Whether the component was added to an object of a live scene (by code at run time), not
    // made by a scene load or a copy, which set its fields after making it.
    bool addedAtRunTime() const { return addedAtRunTime_; }

    // Hooks. The defaults of onFrame and onFixedStep tell the engine that the type has none, so
    // that it stops calling them.
    virtual void onCreate() {}
    virtual void onFirstFrame() {}
    virtual void onFrame() { noFrameHook_ = true; }
    virtual void onFixedStep() { noFixedHook_ = true; }
    virtual void onEnabled() {}
    virtual void onDisabled() {}
    virtual void onDestroyed() {}
    virtual void onImageRendered(RenderImage& source, RenderImage& destination);
    virtual ImageStepUse imageStepUse() { return ImageStepUse::Transform; }
    virtual void onImageDrawn(RenderImage& image) {}
    virtual void onVolumeEntered(Collider& other) {}
    virtual void onVolumeExited(Collider& other) {}
    virtual void onDragged() {}
    virtual void onPointerEntered() {}
    virtual void onPointerExited() {}

private:
    friend class SceneObject;
    friend class World;
    friend class Scene;

    SceneObject* owner_ = nullptr;
    // The owner's world, kept here so that a hook's world().time() is one load away.
    World* world_ = nullptr;
    std::int32_t frameSlot_ = -1;
    std::int32_t fixedSlot_ = -1;
    bool enabled_ = true;
    bool addedAtRunTime_ = false;
    bool created_ = false;         // onCreate has run
    bool enabledNotified_ = false; // onEnabled ran and onDisabled has not since
    bool firstFrameDone_ = false;
    bool firstFrameQueued_ = false;
    bool noFrameHook_ = false;
    bool noFixedHook_ = false;
};

} // namespace refit

#include "platform/scene/SceneObject.h"

namespace refit {
template <class T>
T* Component::getComponent() const {
    return owner_->getComponent<T>();
}
} // namespace refit
