/*
 * Runs tweens from a pool of slots addressed by index. Starting one takes a free slot and links it
 * into a list kept per object handle index, so stopping or looking up an object's tweens does not
 * scan the pool. Each animate() pass advances the live slots, writes the eased result to the
 * objects, frees finished slots and then calls the completion operations. Slot numbers stay valid
 * when the pool grows, but references into it do not.
 */
#include "platform/tween/TweenSystem.h"

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

#include <cmath>
#include <exception>

namespace refit {

namespace {
// Negative and non-numeric times count as none, so that a bad argument ends a tween at once
// instead of leaving it running for ever.
float sanitized(float seconds) {
    // Not-a-number fails the first test, positive infinity the second.
    return seconds > 0 && std::isfinite(seconds) ? seconds : 0;
}
} // namespace

TweenSystem::TweenSystem(World& world) : world_(world) {}

// Grows the table on demand to at least double its size, with new entries at -1: with 4 entries,
// index 4 gives 8 and index 20 gives 21. The reference is good until the next growth, so use it at
// once.
std::int32_t& TweenSystem::head(std::uint32_t handleIndex) {
    if (handleIndex >= heads_.size())
        heads_.resize(std::max<std::size_t>(handleIndex + 1, heads_.size() * 2), -1);
    return heads_[handleIndex];
}

// A reused slot still holds the values of its previous tween; moveTo() and rotateAdd() must set
// every field that their kind reads.
std::int32_t TweenSystem::acquire(SceneObject& object) {
    std::int32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::int32_t>(tweens_.size());
        tweens_.emplace_back();
    }
    Tween& t = tweens_[static_cast<std::size_t>(slot)];
    t.live = true;
    t.target = Ref<SceneObject>(object);
    // The new tween goes to the front of the object's list.
    std::int32_t& first = head(object.handleIndex());
    t.next = first;
    first = slot;
    ++live_;
    return slot;
}

void TweenSystem::release(std::int32_t slot) {
    Tween& t = tweens_[static_cast<std::size_t>(slot)];
    // A second release would put the slot on the free list twice and hand it to two tweens.
    if (!t.live)
        return;
    // The list is found through the index in the reference, not through the object, because
    // animate() also releases tweens whose object is gone. For the same reason the target is reset
    // after unlinking.
    std::int32_t* link = &head(t.target.index());
    while (*link != -1 && *link != slot)
        link = &tweens_[static_cast<std::size_t>(*link)].next;
    if (*link == slot)
        *link = t.next;
    t.live = false;
    t.next = -1;
    t.target.reset();
    free_.push_back(slot);
    --live_;
}

// Completion operations of the stopped tweens are not called.
void TweenSystem::stop(SceneObject& object) {
    if (object.handleIndex() >= heads_.size())
        return;
    std::int32_t slot = heads_[object.handleIndex()];
    while (slot != -1) {
        // Read before release(), which sets the link to -1.
        std::int32_t next = tweens_[static_cast<std::size_t>(slot)].next;
        release(slot);
        slot = next;
    }
}

// Checks the table size itself instead of calling head(), so a lookup never grows the table.
std::int32_t TweenSystem::findMove(const SceneObject& object) const {
    if (object.handleIndex() >= heads_.size())
        return -1;
    for (std::int32_t slot = heads_[object.handleIndex()]; slot != -1;
         slot = tweens_[static_cast<std::size_t>(slot)].next) {
        const Tween& t = tweens_[static_cast<std::size_t>(slot)];
        // A stale slot of an earlier object with the same handle index does not count.
        if (t.kind == Kind::Move && t.target.get() == &object)
            return slot;
    }
    return -1;
}

// True during a tween's delay and while it is paused as well.
bool TweenSystem::isTweening(const SceneObject& object) const {
    if (object.handleIndex() >= heads_.size())
        return false;
    for (std::int32_t slot = heads_[object.handleIndex()]; slot != -1;
         slot = tweens_[static_cast<std::size_t>(slot)].next)
        if (tweens_[static_cast<std::size_t>(slot)].target.get() == &object)
            return true;
    return false;
}

// A running move is overwritten in its slot, so its time starts again and its completion operation
// is dropped without being called. Even with a time of 0 the object moves in a later animate()
// pass, not here.
void TweenSystem::moveTo(SceneObject& object, const MoveOptions& options) {
    std::int32_t slot = findMove(object);
    if (slot == -1)
        slot = acquire(object);
    Tween& t = tweens_[static_cast<std::size_t>(slot)];
    t.kind = Kind::Move;
    t.isLocal = options.isLocal;
    t.easeType = options.easeType;
    t.createdFrame = world_.frameCount();
    t.elapsed = 0;
    t.delay = sanitized(options.delay);
    t.duration = sanitized(options.time);
    t.to = options.position;
    t.onComplete = options.onComplete;
    // With a delay the start position is left to animate(), which reads it when the delay has
    // passed.
    t.started = t.delay == 0;
    if (t.started)
        t.from = t.isLocal ? object.localPosition() : object.position();
}

void TweenSystem::rotateAdd(SceneObject& object, const RotateOptions& options) {
    Tween& t = tweens_[static_cast<std::size_t>(acquire(object))];
    t.kind = Kind::Rotate;
    t.worldSpace = options.worldSpace;
    t.easeType = options.easeType;
    t.createdFrame = world_.frameCount();
    t.elapsed = 0;
    t.delay = sanitized(options.delay);
    t.duration = sanitized(options.time);
    t.axis = options.axis;
    t.degrees = std::isfinite(options.degrees) ? options.degrees : 0;
    // The negated test also catches an axis with not-a-number parts. The tween still runs for its
    // full time and calls its completion operation, but turns by 0 degrees.
    if (!(glm::length(options.axis) > 1e-6f)) {
        logWarning("TweenSystem::rotateAdd(): \"{}\": the rotation axis has no length; nothing "
                   "turns",
                   object.name());
        t.degrees = 0;
        t.axis = {1, 0, 0};
    }
    t.applied = 0;
    t.onComplete = options.onComplete;
    // A rotation has no start pose to capture, even with a delay; it works from the fraction
    // already applied.
    t.started = true;
}

void TweenSystem::apply(Tween& tween, SceneObject& object, float t) {
    float e = ease(tween.easeType, t);
    if (tween.kind == Kind::Move) {
        // The end is written exactly, not as from + (to - from) * 1.
        Vec3 p = t >= 1 ? tween.to : tween.from + (tween.to - tween.from) * e;
        if (tween.isLocal)
            object.setLocalPosition(p);
        else
            object.setPosition(p);
    } else {
        // Turns by the difference since the last pass, so several rotations and outside changes
        // add up. With 90 degrees, going from 0.25 to 0.5 turns 22.5. Curves that overshoot give
        // negative steps on the way back, and the final fraction of 1 brings the sum to the full
        // angle.
        float step = (e - tween.applied) * tween.degrees;
        tween.applied = e;
        if (step != 0)
            object.rotate(tween.axis, step, tween.worldSpace);
    }
}

void TweenSystem::animate() {
    const float dt = world_.time().deltaTime;
    const std::int64_t frame = world_.frameCount();
    // Tweens started from a completion below land after this size and wait for the next frame.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Tween& t = tweens_[i];
        if (!t.live)
            continue;
        SceneObject* object = t.target.get();
        // Checked before anything touches the object; a tween lost this way calls no completion.
        if (!object || object->isDestroying()) {
            release(static_cast<std::int32_t>(i));
            continue;
        }
        // A tween covers its time from the frame after the one that started it.
        if (t.createdFrame == frame || !object->activeInHierarchy())
            continue;
        t.elapsed += dt;
        if (t.elapsed < t.delay)
            continue;
        if (!t.started) {
            t.started = true;
            t.from = t.isLocal ? object->localPosition() : object->position();
        }
        // With a delay of 0.5 and a duration of 2, an elapsed time of 1.5 gives 0.5. Without a
        // duration the tween ends as soon as the delay has passed.
        float progress = t.duration > 0 ? (t.elapsed - t.delay) / t.duration : 1;
        // Not-a-number counts as the end, so that no time given can keep a tween running.
        if (!(progress < 1))
            progress = 1;
        apply(t, *object, progress);
        if (progress >= 1) {
            if (!t.onComplete.empty())
                completions_.push_back({t.target, std::move(t.onComplete)});
            // A moved-from string has unspecified contents, so it is emptied before the slot is
            // reused.
            t.onComplete.clear();
            release(static_cast<std::int32_t>(i));
        }
    }
    // Completions run after the pass, so that they may start, stop or replace tweens freely.
    for (std::size_t i = 0; i < completions_.size(); ++i) {
        // Looked up again because an earlier completion may have destroyed this object.
        if (SceneObject* object = completions_[i].target.get())
            complete(*object, completions_[i].operation);
    }
    completions_.clear();
}

// Calls the operation on each component that has it. A throwing component is reported and the rest
// still get their call; it counts as having answered.
void TweenSystem::complete(SceneObject& object, const std::string& operation) {
    bool answered = false;
    // By index: the called operation may add components to the object.
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        Component* c = object.components()[i].get();
        if (c->isDestroying())
            continue;
        const TypeInfo* type = c->typeInfo();
        // Falls back to the registry entry for the component's dynamic type.
        if (!type)
            type = TypeRegistry::instance().find(std::type_index(typeid(*c)));
        const OperationInfo* op = type ? type->findOperation(operation, {}) : nullptr;
        if (!op)
            continue;
        answered = true;
        try {
            op->invoke(*c, {}, nullptr);
        } catch (...) {
            reportError(c->typeName() + "." + operation, std::current_exception());
        }
    }
    if (!answered)
        logWarning("TweenSystem: no component of \"{}\" offers \"{}\" to call at the end of a "
                   "tween",
                   object.name(), operation);
}

// Drops all tweens without calling their completion operations.
void TweenSystem::shutdown() {
    tweens_.clear();
    free_.clear();
    heads_.clear();
    completions_.clear();
    live_ = 0;
}

} // namespace refit
