#pragma once
// Timed routines on C++20 coroutines.
//
//   Routine Door::Swing() {
//       moving = true;              // runs at once, inside the call that starts the routine
//       co_await waitSeconds(1.5f); // game time: waits while the time scale is 0
//       moving = false;
//   }
//   world().startRoutine(*this, Swing());
//
// A routine belongs to its component's object: it ends when the object is deactivated or
// destroyed. An exception inside it ends it with one fault line.
#include <coroutine>
#include <exception>
#include <utility>

namespace nl {

class World;
class Component;

enum class WaitKind { None, Seconds, Realtime, Frame };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;   // game or unscaled time the wait ends at
        float pending = 0;  // seconds asked for, turned into `until` by the scheduler
        std::exception_ptr error;
        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    /// Hands the coroutine to the scheduler.
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

struct WaitAwaiter {
    WaitKind kind;
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = kind;
        h.promise().pending = seconds;
    }
    void await_resume() const noexcept {}
};

/// Waits `s` seconds of game time (scaled; frozen at time scale 0).
inline WaitAwaiter waitSeconds(float s) { return {WaitKind::Seconds, s}; }
/// Waits `s` seconds of unscaled time.
inline WaitAwaiter waitRealtime(float s) { return {WaitKind::Realtime, s}; }
/// Waits until the next frame's routine step (frames go on at time scale 0).
inline WaitAwaiter nextFrame() { return {WaitKind::Frame, 0}; }

/// Identifies a started routine, for stopping it.
struct RoutineId {
    unsigned long long id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace nl
