#pragma once
// Routines: C++20 coroutines started on a component. A routine waits for the next frame, for
// seconds of scaled or real time, or for another routine, and finishes when it returns:
//
//     Routine GameManager::FadeRoutine(float target) {
//         ...
//         co_await nextFrame();
//         co_await waitSeconds(0.5f);
//         co_await FadeRoutine(1);          // runs a nested routine and waits for its end
//     }
//     startRoutine(FadeRoutine(0));        // runs up to the first wait in this call
//
// Routines end with their component: destroying it, or deactivating its object, stops them.
// A wait always resumes in a later frame than the one it began in. A routine body takes its
// parameters by value and holds scene objects as Ref across waits, never raw pointers.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace refit {

class Component;
class RoutineScheduler;
struct RoutineState;

enum class WaitKind { None, NextFrame, ScaledSeconds, RealSeconds, Routine };

struct NextFrame {};
struct WaitSeconds {
    double seconds;
};
struct WaitRealSeconds {
    double seconds;
};
inline NextFrame nextFrame() {
    return {};
}
inline WaitSeconds waitSeconds(double seconds) {
    return {seconds};
}
inline WaitRealSeconds waitRealSeconds(double seconds) {
    return {seconds};
}

// A started routine; empty once it has finished or was stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> state) : state_(std::move(state)) {}
    bool running() const;
    std::shared_ptr<RoutineState> state() const { return state_.lock(); }

private:
    std::weak_ptr<RoutineState> state_;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct WaitAwaiter {
        promise_type* promise;
        WaitKind kind;
        double seconds;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle) noexcept;
        void await_resume() const noexcept {}
    };
    struct RoutineAwaiter {
        std::shared_ptr<RoutineState> target;
        promise_type* promise;
        bool await_ready() const noexcept;
        void await_suspend(Handle) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineState* state = nullptr; // set when started
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        WaitAwaiter await_transform(NextFrame) { return {this, WaitKind::NextFrame, 0}; }
        WaitAwaiter await_transform(WaitSeconds w) {
            return {this, WaitKind::ScaledSeconds, w.seconds};
        }
        WaitAwaiter await_transform(WaitRealSeconds w) {
            return {this, WaitKind::RealSeconds, w.seconds};
        }
        // Waits for a routine started elsewhere.
        RoutineAwaiter await_transform(RoutineHandle h) { return {h.state(), this}; }
        // Starts a nested routine on the same component and waits for its end.
        RoutineAwaiter await_transform(Routine nested);
    };

    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    // Gives up ownership of the coroutine (the scheduler takes it).
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

struct RoutineState {
    Routine::Handle handle;
    Component* owner = nullptr;
    std::string name;
    WaitKind wait = WaitKind::None;
    double until = 0;
    std::int64_t suspendedFrame = 0;
    std::shared_ptr<RoutineState> awaited;
    bool done = false;
    bool running = false;
    bool stopRequested = false;
    RoutineScheduler* scheduler = nullptr;
    ~RoutineState();
};

} // namespace refit
