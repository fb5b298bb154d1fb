#pragma once
// Listeners of a service client, called in the order they were added. A listener may add or
// remove listeners (itself included) while a notification runs: one removed then is not
// called for the rest of it, one added then is called from the next notification on.
#include <algorithm>
#include <vector>

namespace quorvana {

template <class Listener>
class ListenerList {
 public:
  void add(Listener* listener) {
    if (listener && !contains(listener)) listeners_.push_back(listener);
  }
  void remove(Listener* listener) { std::erase(listeners_, listener); }
  bool contains(const Listener* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
  }

  // Calls `call(listener)` for every listener present when it starts and still present.
  template <class Call>
  void notify(Call&& call) {
    const std::vector<Listener*> snapshot = listeners_;
    for (Listener* listener : snapshot)
      if (contains(listener)) call(*listener);
  }

 private:
  std::vector<Listener*> listeners_;
};

}  // namespace quorvana
