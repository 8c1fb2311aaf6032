#pragma once
// Routines: C++20 coroutines that wait and continue, run by the engine's one scheduler.
//
//   Routine Blink(Image* img) {
//       for (;;) { img->SetColor(Color::White()); co_await WaitSeconds(0.5f); ... }
//   }
//   node->StartRoutine(Blink(img));
//
// A routine runs at once up to its first wait. Waits resume in the routine pass of a later
// frame, never in the frame the wait began. `co_await Other()` runs another routine to its end
// inside this one. The owner node's deactivation or destruction stops the routine: its frame is
// destroyed at the wait where it stands (locals' destructors run), it never resumes.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

struct RoutineSlot;

class Routine {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;  // the routine awaiting this one, if any
        Routine get_return_object() noexcept {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto next = h.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // A throwing routine is logged and ends; its awaiting routine continues.
        void unhandled_exception() noexcept;
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : mHandle(std::exchange(o.mHandle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { Reset(); mHandle = std::exchange(o.mHandle, {}); }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(mHandle); }
    bool Done() const { return !mHandle || mHandle.done(); }

    // Awaiting a routine runs it inside the awaiting one until it ends.
    struct NestedAwaiter {
        std::coroutine_handle<promise_type> child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
            child.promise().continuation = parent;
            return child;
        }
        void await_resume() noexcept {}
    };
    NestedAwaiter operator co_await() && noexcept { return {mHandle}; }
    NestedAwaiter operator co_await() & noexcept { return {mHandle}; }

    // The scheduler takes the coroutine over.
    std::coroutine_handle<promise_type> Release() { return std::exchange(mHandle, {}); }

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : mHandle(h) {}
    void Reset() {
        if (mHandle) mHandle.destroy();
        mHandle = {};
    }
    std::coroutine_handle<promise_type> mHandle;
};

// Identifies a started routine for StopRoutine; 0 is "none".
using RoutineId = uint64_t;

namespace routine_detail {
// Registers the wait on the routine being resumed; false when called outside a routine
// (the wait then does not suspend).
bool SuspendFrame(std::coroutine_handle<> h);
bool SuspendSeconds(std::coroutine_handle<> h, double seconds, bool realtime);
bool SuspendUntil(std::coroutine_handle<> h, std::function<bool()> condition);
}  // namespace routine_detail

// The waits' await_suspend are defined out of line on purpose: clang 14 crashes at -O2 while
// splitting a coroutine whose inlined await_suspend calls an opaque function.

// Resumes when `seconds` of scaled game time have passed (Engine::Time), at the earliest next frame.
struct WaitSeconds {
    explicit WaitSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
};

// As WaitSeconds, but in real time: unaffected by the time scale.
struct WaitSecondsRealtime {
    explicit WaitSecondsRealtime(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
};

// Resumes in the next frame's routine pass.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
};

// Resumes in the first later frame's routine pass in which `condition` returns true.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
};
