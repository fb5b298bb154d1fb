#pragma once
// Drives one or more worlds on a virtual clock with a fixed frame step, as fast as the CPU
// allows. All worlds step together, so several devices of one process share one timeline.
//
// With the event clock on, the driver passes the frames in which no world has anything due at
// once (World::idleFrames / skipFrames) and runs only the frames where something happens: the
// results are those of stepping every frame.
#include <cstdint>
#include <functional>
#include <vector>

namespace quorvana {

class World;

class HeadlessDriver {
 public:
  static constexpr double kDefaultStep = 1.0 / 60.0;

  explicit HeadlessDriver(std::vector<World*> worlds, double step = kDefaultStep);
  explicit HeadlessDriver(World& world, double step = kDefaultStep) : HeadlessDriver(std::vector<World*>{&world}, step) {}

  // One frame of every world, in the order given.
  void step();
  // Passes the idle frames to come, at most `maxFrames` of them (only with the event clock on);
  // returns how many.
  std::int64_t skipIdle(std::int64_t maxFrames);
  // Frames until `seconds` of virtual time have passed.
  void run(double seconds);
  // Frames until `done` is true (checked before each frame) or `maxSeconds` passed; true if done.
  // With the event clock `done` must only change in frames where something happens.
  bool runUntil(const std::function<bool()>& done, double maxSeconds);

  void setEventClock(bool on) { eventClock_ = on; }
  bool eventClock() const { return eventClock_; }
  double time() const { return time_; }
  double frameStep() const { return step_; }
  // Frames passed so far, and of them the frames that ran (the others were passed at once).
  long long frames() const { return frames_; }
  long long framesRun() const { return framesRun_; }
  // Frames from now until virtual time `end` (the last of them ends at or after it).
  std::int64_t framesUntil(double end) const;
  void add(World& world) { worlds_.push_back(&world); }

 private:
  std::vector<World*> worlds_;
  double step_;
  double time_ = 0.0;
  long long frames_ = 0;
  long long framesRun_ = 0;
  bool eventClock_ = false;
};

}  // namespace quorvana
