#pragma once
// The browser driver: runs one World in the page in real time, draws its object tree on the
// page's canvas (the portrait reference canvas scaled to fit, letterboxed) through the tree
// painter, hands the world taps (touch, pen or mouse, as pointer events) at canvas points,
// keys and typed text, and plays the generated sounds through WebAudio. The page calls back
// on requestAnimationFrame only while something changes or is due in the next frame; when the
// world has nothing due for a while it sleeps on a timer until then, or until input or a
// network reply wakes it.
#include <functional>

namespace quorvana {

class World;

struct WebOptions {
  double timeScale = 1.0;  // game seconds per wall-clock second (tests raise it)
  // Called once before the first frame (the first scene loads then, so its music is heard).
  std::function<void()> start;
};

// Starts driving `world`; returns at once. The world must outlive the page.
void runInBrowser(World& world, WebOptions options);

// Something arrived from outside the frame (a network reply, a storage read): runs a frame
// soon. Cheap to call often.
void wakeBrowserFrames();

}  // namespace quorvana
