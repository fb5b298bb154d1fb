#pragma once
// Drives one or more worlds on a virtual clock with a fixed frame step, as fast as the CPU
// allows. All worlds step together, so several devices of one process share one timeline.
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
  // Frames until `seconds` of virtual time have passed.
  void run(double seconds);
  // Frames until `done` is true (checked before each frame) or `maxSeconds` passed; true if done.
  bool runUntil(const std::function<bool()>& done, double maxSeconds);

  double time() const { return time_; }
  double frameStep() const { return step_; }
  void add(World& world) { worlds_.push_back(&world); }

 private:
  std::vector<World*> worlds_;
  double step_;
  double time_ = 0.0;
  long long frames_ = 0;
};

}  // namespace quorvana
