#pragma once
// Keyboard focus over the buttons on screen, so every screen can be used without a mouse: Tab
// (and Shift+Tab) walks the buttons a tap could reach now in reading order, the arrow keys move
// to the nearest one that way, Enter (or Space) presses the focused one, and Escape presses the
// screen's way back (a button named as a close, back, cancel or "no"). Buttons under an overlay
// are not reachable, as for a tap. The driver draws the focused button's outline.
#include <optional>

#include "platform/core/Handle.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Layout.h"

namespace quorvana {

class Button;

// The focused button of `world` while it can still be pressed, else nullptr.
Button* focusedButton(World& world);
// Where the focused button is drawn on the canvas, if a button has the focus.
std::optional<UiRect> focusOutline(World& world);

// Handles a navigation key; true when it did something. Tab, BackTab and Escape always
// count as navigation; the arrows, Enter and Space only while a button has the focus (else
// they belong to the screen's own keys, as in a match).
bool navigateFocus(World& world, Key key);

}  // namespace quorvana
