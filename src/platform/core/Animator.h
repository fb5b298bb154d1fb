#pragma once
// Animator: named states, each with a length in seconds and an optional end event (the
// animation's last-frame event). Play(state) starts a state from its beginning; the end event
// fires once when the state's time runs out, then the animator stops on that state.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"

namespace quorvana {

class Animator : public Cloneable<Animator> {
 public:
  struct State {
    std::string name;
    double length = 0.0;
    std::function<void()> onEnd;
  };

  void addState(std::string name, double length, std::function<void()> onEnd = nullptr);
  void setEndEvent(std::string_view name, std::function<void()> onEnd);
  // Starts `name` from its beginning; unknown states are logged and ignored.
  void Play(std::string_view name);
  void Stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  bool isPlaying(std::string_view name) const { return playing_ && current_ == name; }
  const std::string& currentState() const { return current_; }
  double stateTime() const { return elapsed_; }
  double stateLength(std::string_view name) const;
  // Runs the current state to its end at once (its end event fires now).
  void finishNow();

  void Update() override;
  std::int64_t idleUpdates(double step, std::int64_t limit) const override;
  void skipUpdates(std::int64_t frames, double step) override;

 private:
  State* find(std::string_view name);
  std::vector<State> states_;
  std::string current_;
  double elapsed_ = 0.0;
  bool playing_ = false;
};

}  // namespace quorvana
