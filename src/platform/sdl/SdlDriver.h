#pragma once
// The window driver: runs one World in real time at the display rate, draws its object tree in
// a portrait reference resolution scaled to the window, turns taps and clicks into Button
// clicks and plays the sounds the game asks for as generated tones. It only draws and routes
// input; the game's behaviour stays in the components.
#include <functional>
#include <string>

namespace quorvana {

class World;

struct WindowOptions {
  int width = 540;    // window size in pixels; the reference canvas is 720 × 1280
  int height = 960;
  std::string title = "Quorvana";
  std::string screenshot;      // when set: write a PNG of the window here after `screenshotAfter` s
  double screenshotAfter = 2.0;
  double quitAfter = 0.0;      // > 0: close the window after this many seconds (smoke tests)
  bool sound = true;
  // Moves the game on by the real seconds passed; empty: the drawn world's own frame. A match
  // of several devices in one process steps all of them here.
  std::function<void(double seconds)> advance;
};

// Runs until the window is closed (or quitAfter passes); the exit code for main.
int runWindow(World& world, const WindowOptions& options);

}  // namespace quorvana
