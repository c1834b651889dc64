#pragma once
// Tweens: eased moves and added rotations of scene objects over time, advanced by the world in
// its animate phase on scaled time. A tween belongs to the object it moves and drops out once
// the object is gone; it pauses while the object is inactive in the hierarchy. At its end a
// tween can call an operation by name, without arguments, on every component of the moved
// object that offers one (so "Disactivate" reaches ActivateBehaviour without a link in code).
//
//     auto& tweens = world.system<TweenSystem>();
//     tweens.stop(piece);
//     tweens.moveTo(piece, {.position = destination, .isLocal = true, .time = 0.2f,
//                           .easeType = EaseType::Linear, .onComplete = "Disactivate"});

#include "platform/math/Types.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/World.h"
#include "platform/tween/Easing.h"

#include <cstdint>
#include <string>
#include <vector>

namespace refit {

class SceneObject;

struct MoveOptions {
    Vec3 position{0};
    // The destination is a local position (relative to the parent) rather than a world one.
    bool isLocal = false;
    float time = 1;
    EaseType easeType = EaseType::EaseOutExpo;
    // Seconds before the move starts; it starts from wherever the object is then.
    float delay = 0;
    // An operation without arguments called on the moved object's components at the end.
    std::string onComplete;
};

struct RotateOptions {
    Vec3 axis{1, 0, 0};
    float degrees = 0;
    float time = 1;
    EaseType easeType = EaseType::EaseOutExpo;
    float delay = 0;
    // The axis is in the object's own space unless worldSpace is set.
    bool worldSpace = false;
    std::string onComplete;
};

class TweenSystem : public WorldSystem {
public:
    explicit TweenSystem(World& world);

    // Ends every tween of the object, leaving it where it is. No-op when it has none.
    void stop(SceneObject& object);
    // Moves the object to options.position over options.time seconds after options.delay.
    // Replaces the object's running move, if any; its rotations go on.
    void moveTo(SceneObject& object, const MoveOptions& options);
    // Turns the object by options.degrees about options.axis over options.time seconds. Each
    // call adds its own turn to those already running.
    void rotateAdd(SceneObject& object, const RotateOptions& options);

    bool isTweening(const SceneObject& object) const;
    // Running tweens, over every object.
    std::size_t count() const { return live_; }

    void animate() override;
    void shutdown() override;

private:
    enum class Kind : std::uint8_t { Move, Rotate };
    struct Tween {
        Kind kind = Kind::Move;
        bool live = false;
        bool started = false;
        bool isLocal = false;
        bool worldSpace = false;
        EaseType easeType = EaseType::Linear;
        Ref<SceneObject> target;
        std::int32_t next = -1; // the next tween of the same object
        std::int64_t createdFrame = 0;
        float elapsed = 0;
        float delay = 0;
        float duration = 0;
        float applied = 0; // rotations: the eased fraction already turned
        float degrees = 0;
        Vec3 from{0};
        Vec3 to{0};
        Vec3 axis{0};
        std::string onComplete;
    };
    struct Completion {
        Ref<SceneObject> target;
        std::string operation;
    };

    std::int32_t acquire(SceneObject& object);
    void release(std::int32_t slot);
    std::int32_t& head(std::uint32_t handleIndex);
    std::int32_t findMove(const SceneObject& object) const;
    static void apply(Tween& tween, SceneObject& object, float t);
    static void complete(SceneObject& object, const std::string& operation);

    World& world_;
    std::vector<Tween> tweens_;
    std::vector<std::int32_t> free_;
    // Per object handle index: its first tween, -1 when none.
    std::vector<std::int32_t> heads_;
    std::vector<Completion> completions_;
    std::size_t live_ = 0;
};

} // namespace refit
