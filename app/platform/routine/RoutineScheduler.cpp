/*
 * Drives coroutines for the components that own them, from first run to destruction of the
 * coroutine frame. Starting a routine lists its shared state and runs it to its first wait;
 * suspend notes what it waits for, and resumeReady later tests that note against the clock and
 * continues it. Each resume ends in the same check for an error, completion or a requested stop,
 * which leads to finish. Finished states stay in the list until the end of resumeReady, so other
 * code must test done.
 */
#include "platform/routine/RoutineScheduler.h"

#include "platform/core/Errors.h"

#include <algorithm>

namespace refit {

namespace {
// Scaled time accumulates float deltas; a wait of 0.1 s must not miss its frame by a rounding.
constexpr double TimeTolerance = 1e-6;
} // namespace

RoutineScheduler::~RoutineScheduler() {
    for (auto& s : routines_) {
        s->done = true;
        if (s->handle) {
            s->handle.destroy();
            s->handle = {};
        }
    }
}

RoutineHandle RoutineScheduler::start(Component& owner, Routine routine, std::string name) {
    auto state = std::make_shared<RoutineState>();
    state->handle = routine.release();
    if (!state->handle)
        return {};
    state->owner = &owner;
    state->name = std::move(name);
    state->scheduler = this;
    state->handle.promise().state = state.get();
    // Listed before the first resume, so a stopAll made by the routine's own body already finds
    // it.
    routines_.push_back(state);
    resume(*state);
    if (state->done)
        return {};
    return RoutineHandle(state);
}

std::shared_ptr<RoutineState> RoutineScheduler::startNested(RoutineState& parent, Routine routine) {
    auto state = std::make_shared<RoutineState>();
    state->handle = routine.release();
    if (!state->handle)
        return nullptr;
    state->owner = parent.owner;
    state->name = parent.name;
    state->scheduler = this;
    state->handle.promise().state = state.get();
    routines_.push_back(state);
    resume(*state);
    // Unlike start, this returns the state even when the routine has already ended, and ready then
    // sees done.
    return state;
}

void RoutineScheduler::suspend(RoutineState& state, WaitKind kind, double seconds) {
    state.wait = kind;
    state.suspendedFrame = time_.frameCount;
    state.awaited.reset();
    if (kind == WaitKind::ScaledSeconds)
        state.until = time_.time + seconds;
    else if (kind == WaitKind::RealSeconds)
        state.until = time_.realTime + seconds;
}

void RoutineScheduler::resume(RoutineState& state) {
    state.running = true;
    state.wait = WaitKind::None;
    state.handle.resume();
    state.running = false;
    auto& promise = state.handle.promise();
    if (promise.error) {
        auto error = promise.error;
        promise.error = nullptr;
        finish(state);
        reportError(state.name, error);
        return;
    }
    if (state.handle.done() || state.stopRequested)
        finish(state);
}

void RoutineScheduler::finish(RoutineState& state) {
    // Destroying the frame runs the destructors of its locals. With done set and the handle
    // cleared first, a stop made from there finds nothing left to end.
    state.done = true;
    state.awaited.reset();
    if (state.handle) {
        auto h = state.handle;
        state.handle = {};
        h.destroy();
    }
}

bool RoutineScheduler::ready(const RoutineState& s) const {
    switch (s.wait) {
    case WaitKind::None:
        return false;
    case WaitKind::NextFrame:
        return s.suspendedFrame < time_.frameCount;
    case WaitKind::ScaledSeconds:
        // A routine suspended in frame 10 resumes in frame 11 at the earliest, even after a wait
        // of zero seconds.
        return s.suspendedFrame < time_.frameCount && time_.time + TimeTolerance >= s.until;
    case WaitKind::RealSeconds:
        return s.suspendedFrame < time_.frameCount && time_.realTime + TimeTolerance >= s.until;
    case WaitKind::Routine:
        return !s.awaited || s.awaited->done;
    }
    return false;
}

void RoutineScheduler::resumeReady() {
    // Routines started while this phase runs are not resumed in it: they ran to their first
    // wait when they started. A routine waiting for one that ends here goes on in this phase.
    std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The copy keeps the state alive and valid when the resumed routine starts others and
        // routines_ reallocates.
        auto s = routines_[i];
        if (!s->done && !s->running && ready(*s))
            resume(*s);
    }
    bool progress = true;
    // Repeats until a pass resumes nothing, because one ending can release a chain: C ends, then
    // B, then A, whatever their order in the list.
    while (progress) {
        progress = false;
        for (std::size_t i = 0; i < routines_.size(); ++i) {
            auto s = routines_[i];
            if (!s->done && !s->running && s->wait == WaitKind::Routine && ready(*s)) {
                resume(*s);
                progress = true;
            }
        }
    }
    std::erase_if(routines_, [](auto& s) { return s->done; });
}

void RoutineScheduler::stop(const RoutineHandle& handle) {
    auto s = handle.state();
    if (!s || s->done)
        return;
    // A running coroutine can't be destroyed from inside itself, so resume finishes it once it
    // next suspends.
    if (s->running)
        s->stopRequested = true;
    else
        finish(*s);
}

void RoutineScheduler::stopAll(const Component& owner) {
    for (auto& s : routines_) {
        if (s->owner != &owner || s->done)
            continue;
        if (s->running)
            s->stopRequested = true;
        else
            finish(*s);
    }
}

std::size_t RoutineScheduler::count() const {
    return static_cast<std::size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](auto& s) { return !s->done; }));
}

} // namespace refit
