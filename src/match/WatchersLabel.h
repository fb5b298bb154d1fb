#pragma once
// "2 watching" on the players' screens: how many spectators the server counts for the match
// (the room property "wc", set by the server), hidden while nobody watches.
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace quorvana {

class WatchersLabel : public Cloneable<WatchersLabel> {
 public:
  ObjectHandle label;  // shown while someone watches; its child "Label" holds the text

  void Update() override;
  // "1 watching", "2 watching", ...; empty for none.
  static std::string textFor(int watchers);

 private:
  int shown_ = 0;
};

}  // namespace quorvana
