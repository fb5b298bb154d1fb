#pragma once
// Routines: game code that waits, written as C++20 coroutines.
//
//   Routine waitForPlayers() {
//     while (!ready()) co_await wait(0.1);
//     start();
//   }
//   StartCoroutine(waitForPlayers());
//
// A routine is owned by the component that started it and is stopped (its frame destroyed at
// a safe point) when that component's object is deactivated or destroyed. Lambdas used as
// routines must not capture locals by reference: the routine outlives the call that made it.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

#include "platform/core/RoutineFrames.h"

namespace quorvana {

enum class WaitKind { None, Seconds, Until, NextFrame };

class Routine {
 public:
  struct promise_type {
    WaitKind waitKind = WaitKind::None;
    double resumeAt = 0.0;                 // virtual time, for Seconds
    std::int64_t resumeAfterFrame = 0;     // for NextFrame
    std::function<bool()> condition;       // for Until
    std::exception_ptr failure;

    // Frames come from the routine frame pool (a turn starts several routines).
    static void* operator new(std::size_t size) { return routine_frames::take(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { routine_frames::give(frame, size); }

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { failure = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Gives the coroutine frame to the scheduler.
  Handle release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_;
};

// Awaitables; they read the running world's clock when they suspend.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
struct WaitNextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

inline WaitSeconds wait(double seconds) { return {seconds}; }
inline WaitUntil until(std::function<bool()> condition) { return {std::move(condition)}; }
inline WaitNextFrame nextFrame() { return {}; }

}  // namespace quorvana
