/*
 * Connects coroutine waits to the scheduler and settles who frees a coroutine frame. A Routine
 * owns its frame until release hands it on, and a RoutineState destroys the frame it holds, so a
 * handle must sit in only one of them.
 */
#include "platform/routine/Routine.h"

#include "platform/routine/RoutineScheduler.h"

namespace refit {

bool RoutineHandle::running() const {
    auto s = state_.lock();
    return s && !s->done;
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_)
            handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    // A routine that was never started is simply dropped.
    if (handle_)
        handle_.destroy();
}

RoutineState::~RoutineState() {
    if (handle)
        handle.destroy();
}

void Routine::WaitAwaiter::await_suspend(Handle) noexcept {
    promise->state->scheduler->suspend(*promise->state, kind, seconds);
}

// A handle whose routine is gone, or one already done, does not suspend the caller at all.
bool Routine::RoutineAwaiter::await_ready() const noexcept {
    return !target || target->done;
}

void Routine::RoutineAwaiter::await_suspend(Handle) noexcept {
    RoutineState& s = *promise->state;
    s.scheduler->suspend(s, WaitKind::Routine, 0);
    s.awaited = target;
}

// The nested routine is started before the caller suspends, so one that finishes at once lets the
// caller carry on without waiting a frame.
Routine::RoutineAwaiter Routine::promise_type::await_transform(Routine nested) {
    return {state->scheduler->startNested(*state, std::move(nested)), this};
}

} // namespace refit
