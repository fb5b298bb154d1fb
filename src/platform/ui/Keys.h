#pragma once
// Key presses, without a drawing library: a driver posts them to the world, which delivers
// them at the start of its next frame to the newest listener whose object is shown (so a
// dialog that listens takes the keys from the screen under it).
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Handle.h"

namespace quorvana {

class World;

enum class Key { Space, Enter, Escape, Left, Right, Up, Down, Digit1, Digit2, Digit3, Digit4, Backspace, Tab, BackTab, Other };

struct KeyListeners {
  struct Entry {
    ObjectHandle owner;
    std::function<void(Key)> handle;
  };
  std::vector<Entry> entries;
};

// `handle` gets the keys while `owner` is shown and no newer listener is.
void listenToKeys(World& world, const ObjectHandle& owner, std::function<void(Key)> handle);

// Posts a press; delivered at the world's next frame. Thread-safe.
void postKey(World& world, Key key);

// Delivers a press now; true when something took it. Backspace goes to the focused field;
// Tab and Shift+Tab move the keyboard focus over the buttons (see Focus.h), and while a button
// has it the arrows and Enter move and press it; every other key goes to the newest listener,
// and a key no listener takes (Space, Escape) to the focus.
bool pressKey(World& world, Key key);

// Text typed on the keyboard goes to the focused field (see TextField). Thread-safe.
void postText(World& world, std::string utf8);

}  // namespace quorvana
