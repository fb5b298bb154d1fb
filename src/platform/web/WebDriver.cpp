#include "platform/web/WebDriver.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/AudioSource.h"
#include "platform/core/DeviceShell.h"
#include "platform/core/Vibration.h"
#include "platform/core/World.h"
#include "platform/paint/TreePainter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ScreenCapture.h"
#include "platform/web/CanvasPainter.h"
#include "platform/web/WebAudio.h"

// The page's side is in web/quorvana_web.js (QuorvanaPage).
extern "C" {
void quorvana_page_schedule(int animationFrame, double milliseconds);
double quorvana_page_now();
void quorvana_page_typing(int wanted);
void quorvana_page_open(const char* url);
void quorvana_page_share(const char* title, const char* text);
void quorvana_page_vibrate();
void quorvana_page_frame_figures(double gameMs, double drawMs);
}

namespace quorvana {
namespace {

constexpr double kFrameRate = 60.0;
// After this many frames in a row without a change on screen, due work runs every
// kQuietPollMs instead of every animation frame.
constexpr int kQuietTicks = 6;
constexpr double kQuietPollMs = 50.0;
// What a finger and an eye need on a phone, in CSS pixels.
constexpr float kFingerCss = 44.0f;
constexpr float kMinimumTextCss = 12.0f;

struct Page {
  World* world = nullptr;
  WebOptions options;
  TreePainter painter;
  CanvasPainter canvas;
  CanvasView view;
  float width = 0, height = 0;  // canvas pixels
  bool started = false;
  bool redraw = true;
  bool scheduled = false;  // a tick is asked for
  std::uint64_t shown = 0;
  double last = -1.0;      // page milliseconds of the last tick
  double sleepUntil = 0.0;  // the page time the last planned sleep ends (a long delta then is fine)
  double pending = 0.0;    // game seconds not yet stepped
  double shakeUntil = -1.0;
  bool typing = false;
  int quietTicks = 0;      // ticks in a row that drew nothing
  float pixelRatio = 1.0f;  // canvas pixels per CSS pixel
  double elapsed = 0.0;    // page seconds since the start
};

Page& page() {
  static Page p;
  return p;
}

double step(const Page& p) { return std::min(0.1, p.options.timeScale / kFrameRate); }

// Runs the game's frames for the time passed; true when one of them ran (not only skipped).
bool advance(Page& p, double seconds) {
  World& world = *p.world;
  if (!p.started) {
    p.started = true;
    if (p.options.start) p.options.start();
  }
  p.pending += seconds * p.options.timeScale;
  const double s = step(p);
  bool ran = false;
  int budget = 240;  // a long stall never runs minutes of frames in one tick
  while (p.pending >= s && budget-- > 0) {
    const auto frames = static_cast<std::int64_t>(p.pending / s);
    if (const std::int64_t idle = world.idleFrames(s, frames - 1); idle > 0) {
      world.skipFrames(idle, s);
      p.pending -= static_cast<double>(idle) * s;
    }
    world.frame(s);
    p.pending -= s;
    ran = true;
  }
  if (budget < 0) p.pending = 0.0;
  return ran;
}

void tick(double now) {
  Page& p = page();
  p.scheduled = false;
  if (!p.world) return;
  World& world = *p.world;
  const double frameMs = 1000.0 / kFrameRate;
  double delta = p.last < 0 ? frameMs : now - p.last;
  // A planned sleep may be long; an unplanned stall (a tab in the background) moves the
  // game on by little, and the rooms' rejoin brings the seat back.
  const double allowed = std::max(100.0, p.sleepUntil - p.last + 100.0);
  delta = std::clamp(delta, 0.0, allowed);
  p.last = now;
  p.elapsed += delta / 1000.0;

  const double gameStart = quorvana_page_now();
  const bool ran = advance(p, delta / 1000.0);
  const double gameMs = quorvana_page_now() - gameStart;

  const bool shaking = p.elapsed < p.shakeUntil;
  p.painter.setTime(p.elapsed);
  const std::uint64_t look = p.painter.fingerprint(world);
  const bool changed = p.redraw || look != p.shown || shaking || p.painter.noticeChanged();
  double drawMs = 0.0;
  if (changed) {
    CanvasView view = p.view;
    if (shaking) view.originX += static_cast<float>(std::sin(p.elapsed * 70.0) * 6.0 * (p.shakeUntil - p.elapsed) / 0.35);
    const double drawStart = quorvana_page_now();
    p.painter.draw(world, view, p.canvas);
    p.canvas.endFrame();
    drawMs = quorvana_page_now() - drawStart;
    p.shown = look;
    p.redraw = false;
  }
  if (ran || changed) quorvana_page_frame_figures(gameMs, drawMs);
  const bool wantsTyping = focusedField(world) != nullptr;
  if (wantsTyping != p.typing) {
    p.typing = wantsTyping;
    quorvana_page_typing(wantsTyping ? 1 : 0);
  }

  // The next tick: the next animation frame while the picture moves or work is due; else a
  // timer for the first frame with something to do.
  const double s = step(p);
  const std::int64_t limit = static_cast<std::int64_t>(30.0 * kFrameRate);  // look at most 30 s ahead
  const std::int64_t idle = changed ? 0 : world.idleFrames(s, limit);
  p.scheduled = true;
  p.quietTicks = changed ? 0 : p.quietTicks + 1;
  if (idle <= 1 && p.quietTicks < kQuietTicks) {
    p.sleepUntil = now;
    quorvana_page_schedule(1, 0);
  } else if (idle <= 1) {
    // Work every frame that changes nothing on screen (a component polling in its Update):
    // checked at a calmer pace; input and network replies still wake the page at once.
    p.sleepUntil = now + kQuietPollMs;
    quorvana_page_schedule(0, kQuietPollMs);
  } else {
    const double ms = static_cast<double>(idle) * s / p.options.timeScale * 1000.0 - p.pending * 1000.0 / p.options.timeScale;
    p.sleepUntil = now + std::max(0.0, ms);
    quorvana_page_schedule(0, std::max(0.0, ms));
  }
}

// The shown object at a path of names ("A/B": the descendant B of A), or null.
GameObject* shownAt(const char* name) {
  Page& p = page();
  if (!p.world || !name) return nullptr;
  const std::string path = name;
  std::size_t at = path.find('/');
  GameObject* object = p.world->findEvenInactive(path.substr(0, at));
  while (object && at != std::string::npos) {
    const std::size_t next = path.find('/', at + 1);
    object = object->findDescendant(path.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  return object && object->activeInHierarchy() ? object : nullptr;
}

Vec2 toCanvas(const Page& p, float x, float y) {
  return {(x - p.view.originX) / p.view.scale, (y - p.view.originY) / p.view.scale};
}

// Where a finger's tap at canvas point `at` goes: where it is when it hits a button (or an
// overlay that takes it); else to the nearest button drawn smaller than a finger whose area
// grown to 44 CSS px holds the point, and that a tap at its own centre reaches (so nothing
// under an overlay is ever reached).
Vec2 fingerTarget(const Page& p, Vec2 at) {
  World& world = *p.world;
  if (buttonAt(world, at)) return at;
  const float finger = kFingerCss * p.pixelRatio / p.view.scale;  // in canvas units
  Vec2 best = at;
  float bestDistance = 1e30f;
  forEachPlaced(world, [&](const GameObject& object, const UiRect& r, float) {
    const auto* button = object.GetComponent<Button>();
    if (!button || !button->isActiveAndEnabled() || !button->interactable) return;
    const float growX = std::max(0.0f, (finger - r.w) / 2), growY = std::max(0.0f, (finger - r.h) / 2);
    const UiRect grown{r.x - growX, r.y - growY, r.w + 2 * growX, r.h + 2 * growY};
    if (!grown.contains(at)) return;
    const Vec2 centre = r.center();
    const float dx = std::max({r.x - at.x, 0.0f, at.x - (r.x + r.w)}), dy = std::max({r.y - at.y, 0.0f, at.y - (r.y + r.h)});
    const float distance = dx * dx + dy * dy;
    if (distance < bestDistance && buttonAt(world, centre) == button) {
      bestDistance = distance;
      best = centre;
    }
  });
  return best;
}

}  // namespace

void wakeBrowserFrames() {
  Page& p = page();
  if (!p.world) return;
  // A tick already asked for may be a long sleep: the page replaces it with an early one.
  p.scheduled = true;
  quorvana_page_schedule(1, 0);
}

void runInBrowser(World& world, WebOptions options) {
  Page& p = page();
  p.world = &world;
  p.options = std::move(options);
  if (!(p.options.timeScale > 0)) p.options.timeScale = 1.0;
  world.single<AudioJournal>().output = [](const AudioClip& clip, bool loop) { playWebTone(clip, loop); };
  world.single<Vibration>().output = [] {
    page().shakeUntil = page().elapsed + 0.35;
    quorvana_page_vibrate();
  };
  DeviceShell& shell = world.single<DeviceShell>();
  shell.openOutput = [](const std::string& url) { quorvana_page_open(url.c_str()); };
  shell.shareOutput = [](const std::string& title, const std::string& text) {
    quorvana_page_share(title.c_str(), text.c_str());
    page().painter.notify("Shared", page().elapsed + 2.5);
  };
  wakeBrowserFrames();
}

}  // namespace quorvana

// The page's events, called by web/quorvana_web.js.
extern "C" {

EMSCRIPTEN_KEEPALIVE void quorvana_web_tick(double now) { quorvana::tick(now); }

// The canvas in pixels, and the pixels of one CSS pixel (the device's pixel ratio).
EMSCRIPTEN_KEEPALIVE void quorvana_web_resize(float width, float height, float pixelRatio) {
  quorvana::Page& p = quorvana::page();
  p.width = width;
  p.height = height;
  p.pixelRatio = pixelRatio > 0 ? pixelRatio : 1.0f;
  p.view = quorvana::fitCanvas(width, height);
  p.painter.setMinimumTextPixels(static_cast<int>(std::lround(quorvana::kMinimumTextCss * p.pixelRatio)));
  p.redraw = true;
  quorvana::wakeBrowserFrames();
}

// A tap at canvas pixels; `finger`: by touch (or pen), whose targets are at least 44 CSS px.
EMSCRIPTEN_KEEPALIVE void quorvana_web_tap(float x, float y, int finger) {
  quorvana::Page& p = quorvana::page();
  if (!p.world) return;
  const quorvana::Vec2 at = quorvana::toCanvas(p, x, y);
  quorvana::postTap(*p.world, finger ? quorvana::fingerTarget(p, at) : at);
  quorvana::wakeBrowserFrames();
}

// A key by the engine's number (quorvana::Key), as the page maps the browser's key names.
EMSCRIPTEN_KEEPALIVE void quorvana_web_key(int key) {
  quorvana::Page& p = quorvana::page();
  if (!p.world || key < 0 || key >= static_cast<int>(quorvana::Key::Other)) return;
  quorvana::postKey(*p.world, static_cast<quorvana::Key>(key));
  quorvana::wakeBrowserFrames();
}

EMSCRIPTEN_KEEPALIVE void quorvana_web_text(const char* utf8) {
  quorvana::Page& p = quorvana::page();
  if (!p.world || !utf8) return;
  quorvana::postText(*p.world, utf8);
  quorvana::wakeBrowserFrames();
}

// What a test steering the page (or a person at the browser's console) may ask between
// frames: where an object of that name is drawn, in canvas pixels (x, y, w, h); 0 when none
// is shown. "A/B" is the descendant B of A.
EMSCRIPTEN_KEEPALIVE int quorvana_web_find(const char* name, float* rect) {
  quorvana::Page& p = quorvana::page();
  const quorvana::GameObject* object = quorvana::shownAt(name);
  if (!object) return 0;
  const quorvana::UiRect r = quorvana::rectOf(*object);
  rect[0] = p.view.originX + r.x * p.view.scale;
  rect[1] = p.view.originY + r.y * p.view.scale;
  rect[2] = r.w * p.view.scale;
  rect[3] = r.h * p.view.scale;
  return 1;
}

// The text an object of that name shows ("" when it shows none).
EMSCRIPTEN_KEEPALIVE const char* quorvana_web_text_of(const char* name) {
  const quorvana::GameObject* object = quorvana::shownAt(name);
  const auto* text = object ? object->GetComponent<quorvana::Text>() : nullptr;
  return text ? text->text.c_str() : "";
}

// Every shown button's size and every shown text's drawn size (at least the minimum), in canvas pixels, as JSON lines
// ({"name":..,"button":[w,h]} or {"name":..,"text":px}): what a phone's finger and eye get.
EMSCRIPTEN_KEEPALIVE const char* quorvana_web_layout() {
  static std::string out;
  out.clear();
  quorvana::Page& p = quorvana::page();
  if (!p.world) return "";
  auto quoted = [](const std::string& text) {
    std::string q = "\"";
    for (char c : text) q += (c == '"' || c == '\\') ? '_' : c;
    return q + "\"";
  };
  quorvana::forEachPlaced(*p.world, [&](const quorvana::GameObject& object, const quorvana::UiRect& r, float scale) {
    if (const auto* button = object.GetComponent<quorvana::Button>(); button && button->isActiveAndEnabled() && button->interactable)
      out += "{\"name\":" + quoted(object.name()) + ",\"button\":[" + std::to_string(r.w * p.view.scale) + "," +
             std::to_string(r.h * p.view.scale) + "]}\n";
    if (const auto* text = object.GetComponent<quorvana::Text>(); text && text->isActiveAndEnabled() && !text->text.empty())
      out += "{\"name\":" + quoted(object.name()) + ",\"text\":" +
             std::to_string(std::max(quorvana::kMinimumTextCss * p.pixelRatio, static_cast<float>(text->fontSize) * scale * p.view.scale)) +
             "}\n";
  });
  return out.c_str();
}

// The scene shown now ("LoginSplash", "MenuScene", "GameScene").
EMSCRIPTEN_KEEPALIVE const char* quorvana_web_scene() {
  quorvana::Page& p = quorvana::page();
  return p.world ? p.world->sceneName().c_str() : "";
}

}  // extern "C"
