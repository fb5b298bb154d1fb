#pragma once
// A tappable rectangle. click() is what a tap does: it runs the handlers in order when the
// button is interactable and its object is active.
#include <functional>
#include <vector>

#include "platform/core/Component.h"

namespace quorvana {

class Button : public Cloneable<Button> {
 public:
  bool interactable = true;
  std::vector<std::function<void()>> onClick;

  void addListener(std::function<void()> handler) { onClick.push_back(std::move(handler)); }
  void removeAllListeners() { onClick.clear(); }
  // True when the tap was taken.
  bool click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    auto handlers = onClick;  // a handler may change the list
    for (auto& handler : handlers) handler();
    return true;
  }
};

}  // namespace quorvana
