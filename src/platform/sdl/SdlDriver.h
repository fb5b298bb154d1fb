#pragma once
// The window driver: runs one World in real time, draws its object tree in the portrait
// reference canvas scaled to fit the window (letterboxed), hands the world taps at canvas
// points and key presses, and plays the sounds the game asks for as generated tones. It only
// draws and routes input; layout and hit-testing are the engine's (platform/ui), behaviour is
// the components'. It draws again only when something on screen changed.
#include <functional>
#include <string>

#include "platform/core/Math.h"

namespace quorvana {

class World;

// What a program steering the window (a GUI test, a screenshot run) may do between frames.
class WindowProbe {
 public:
  virtual ~WindowProbe() = default;
  // The window pixel where a canvas point is drawn.
  virtual Vec2 toWindow(Vec2 canvasPoint) const = 0;
  // Presses and releases the left mouse button at a window pixel, as a person's click.
  virtual void click(Vec2 windowPixel) = 0;
  virtual void key(int sdlKeycode) = 0;
  // Types text (at most 31 bytes a call) into the focused field.
  virtual void type(const std::string& text) = 0;
  // Writes a PNG of what the window shows now; false when it cannot.
  virtual bool screenshot(const std::string& path) = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual double seconds() const = 0;  // since the window opened
  // CPU time of the last drawing of the tree (0 when the last turn drew nothing).
  virtual double lastDrawMilliseconds() const = 0;
};

struct WindowOptions {
  int width = 0;   // window size in pixels; 0: fit the screen (at most 90 % of its height)
  int height = 0;
  std::string title = "Quorvana";
  std::string screenshot;  // when set: write a PNG of the window here after `screenshotAfter` s
  double screenshotAfter = 2.0;
  double quitAfter = 0.0;  // > 0: close the window after this many seconds
  bool sound = true;
  // SDL's offscreen or dummy video driver (no real display) is refused unless this is set.
  bool allowVirtualDisplay = false;
  // Moves the game on by the real seconds passed; empty: the drawn world's own frame. A match
  // of several devices in one process steps all of them here.
  std::function<void(double seconds)> advance;
  // Called after every loop turn; returning false closes the window.
  std::function<bool(WindowProbe&)> steer;
};

// Runs until the window is closed (or quitAfter passes, or `steer` says stop); the exit code.
int runWindow(World& world, const WindowOptions& options);

}  // namespace quorvana
