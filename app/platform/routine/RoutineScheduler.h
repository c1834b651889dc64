#pragma once
// Runs the routines of one world: starts them, resumes those whose wait is over once per frame,
// and ends them with their component.

#include "platform/core/Time.h"
#include "platform/routine/Routine.h"

#include <memory>
#include <string>
#include <vector>

namespace refit {

class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;

    // Runs the routine up to its first wait now; the handle is empty if it finished at once.
    RoutineHandle start(Component& owner, Routine routine, std::string name);
    // The routine phase of a frame.
    void resumeReady();
    void stop(const RoutineHandle& handle);
    void stopAll(const Component& owner);
    std::size_t count() const;

    // Used by the coroutine machinery.
    std::shared_ptr<RoutineState> startNested(RoutineState& parent, Routine routine);
    void suspend(RoutineState& state, WaitKind kind, double seconds);

private:
    void resume(RoutineState& state);
    void finish(RoutineState& state);
    bool ready(const RoutineState& state) const;

    const Time& time_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
};

} // namespace refit
