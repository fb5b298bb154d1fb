#pragma once
// The window the docs' picture tools open: the world as the tool set it up, shown at the
// phone-like 405×720 size, its screenshot written to `path`, then closed. The picture stays as
// set up (no game time passes).
#include <string>

#include "platform/core/World.h"
#include "platform/sdl/SdlDriver.h"

namespace quorvana {

inline int showStill(World& world, const std::string& path) {
  WindowOptions window;
  window.width = 405;
  window.height = 720;
  window.screenshot = path;
  window.screenshotAfter = 0.6;
  window.quitAfter = 0.8;
  window.sound = false;
  window.allowVirtualDisplay = true;
  window.advance = [](double) {};
  return runWindow(world, window);
}

}  // namespace quorvana
