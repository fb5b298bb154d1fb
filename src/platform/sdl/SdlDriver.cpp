/*
 * Opens an SDL window on a World and runs it turn by turn until it is closed, timed out or stopped
 * by the steering callback. Each turn measures the window, turns queued SDL events into taps, keys
 * and text for the world, moves time on, and draws only if something visible changed. Window holds
 * the mapping between window points, output pixels and canvas units, and lets a steering program
 * push events into the same queue a person's input uses. While the loop runs, the world's sound,
 * vibration, link, share and capture outputs point at locals of runWindow, so they are unhooked
 * before those locals go.
 */
#include "platform/sdl/SdlDriver.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <string_view>

#include "platform/core/AudioSource.h"
#include "platform/core/DeviceShell.h"
#include "platform/core/Vibration.h"
#include "platform/core/World.h"
#include "platform/paint/TreePainter.h"
#include "platform/sdl/SdlPainter.h"
#include "platform/sdl/TonePlayer.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ScreenCapture.h"

namespace quorvana {
namespace {

// Reads the renderer's current output back, so it must run after drawing and before the frame is
// presented. The size is taken in output pixels, which on a high-density screen is more than the
// window's size in points. The surface is freed whether or not reading and saving worked.
bool saveScreenshot(SDL_Renderer* renderer, const std::string& path) {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer, &width, &height);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return false;
  const bool read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch) == 0;
  const bool saved = read && IMG_SavePNG(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}

// The default window: portrait, as tall as 90 % of the usable screen allows (never taller
// than the reference canvas).
void defaultSize(int& width, int& height) {
  // These bounds stay in force if both display queries fail. A usable height of 1000 gives 900,
  // unless the reference canvas is shorter.
  SDL_Rect usable{0, 0, 720, 1280};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  height = std::min(static_cast<int>(kReferenceHeight), static_cast<int>(usable.h * 0.9));
  height = std::max(height, 320);
  width = static_cast<int>(static_cast<float>(height) * kReferenceWidth / kReferenceHeight);
  // On a narrow screen the width decides and the height follows from it, to keep the canvas's
  // proportions; the height may then fall below the 320 floor above.
  if (width > usable.w) {
    width = usable.w;
    height = static_cast<int>(static_cast<float>(width) * kReferenceHeight / kReferenceWidth);
  }
}

// Keypad digits and Enter count as their main-keyboard twins. Letters end up as Key::Other, which
// the loop drops, because typed characters arrive separately as SDL_TEXTINPUT.
Key keyOf(SDL_Keycode code) {
  switch (code) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    // Shift is read from the keyboard's present state, not from the event, so a Tab pushed by
    // Window::key turns into BackTab only while Shift is really held.
    case SDLK_TAB: return (SDL_GetModState() & KMOD_SHIFT) ? Key::BackTab : Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_1:
    case SDLK_KP_1: return Key::Digit1;
    case SDLK_2:
    case SDLK_KP_2: return Key::Digit2;
    case SDLK_3:
    case SDLK_KP_3: return Key::Digit3;
    case SDLK_4:
    case SDLK_KP_4: return Key::Digit4;
    default: return Key::Other;
  }
}

// Meaningful only after SDL_Init has chosen a video driver; with none chosen the answer is false.
bool virtualVideoDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view name = driver ? driver : "";
  return name == "offscreen" || name == "dummy" || name == "evdev";
}

// SDL reports the mouse in window points while drawing happens in output pixels, and this class
// converts between them. It borrows the window and renderer and destroys neither.
class Window final : public WindowProbe {
 public:
  Window(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}

  // Must run before any conversion or drawing and again after a resize, so the loop calls it at
  // the top of every turn. An output 800 pixels wide in a window 400 points wide gives 2 pixels
  // per point.
  void updateView() {
    SDL_GetRendererOutputSize(renderer_, &width_, &height_);
    int logicalW = 0, logicalH = 0;
    SDL_GetWindowSize(window_, &logicalW, &logicalH);
    pixelsPerPoint_ = logicalW > 0 ? static_cast<float>(width_) / static_cast<float>(logicalW) : 1.0f;
    view_ = fitCanvas(static_cast<float>(width_), static_cast<float>(height_));
  }
  const CanvasView& view() const { return view_; }
  // A mouse position (window points) on the canvas.
  Vec2 toCanvas(int x, int y) const {
    // With 2 pixels per point, an origin of 20 and a scale of 2, point 110 becomes pixel 220, then
    // canvas (220 - 20) / 2 = 100. toWindow runs the same steps backwards and must stay its
    // inverse.
    return {(static_cast<float>(x) * pixelsPerPoint_ - view_.originX) / view_.scale,
            (static_cast<float>(y) * pixelsPerPoint_ - view_.originY) / view_.scale};
  }

  Vec2 toWindow(Vec2 p) const override {
    return {(view_.originX + p.x * view_.scale) / pixelsPerPoint_, (view_.originY + p.y * view_.scale) / pixelsPerPoint_};
  }
  // Only queues the two events; the tap reaches the world when the next turn polls them, so a
  // steering program sees its effect on a later call.
  void click(Vec2 at) override {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event event{};
      event.type = type;
      event.button.windowID = SDL_GetWindowID(window_);
      event.button.button = SDL_BUTTON_LEFT;
      event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      event.button.clicks = 1;
      event.button.x = static_cast<int>(at.x);
      event.button.y = static_cast<int>(at.y);
      SDL_PushEvent(&event);
    }
  }
  void key(int keycode) override {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(window_);
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = keycode;
    SDL_PushEvent(&event);
  }
  void type(const std::string& text) override {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(window_);
    // SDL's text event has a fixed buffer, and one byte is kept for the closing zero. The cut
    // counts bytes, not characters, so longer text has to be split by the caller.
    const std::size_t n = std::min(text.size(), sizeof(event.text.text) - 1);
    std::copy_n(text.begin(), n, event.text.text);
    event.text.text[n] = 0;
    SDL_PushEvent(&event);
  }
  bool screenshot(const std::string& path) override {
    if (repaint) repaint();  // what was presented may be gone from the back buffer
    return saveScreenshot(renderer_, path);
  }
  int width() const override { return width_; }
  int height() const override { return height_; }
  double seconds() const override { return elapsed; }
  double lastDrawMilliseconds() const override { return drawMs; }

  // The sum of the capped frame times, not wall time: a stall of 2 s adds only 0.1. The notice,
  // the shake, screenshotAfter and quitAfter all run on this clock.
  double elapsed = 0.0;
  double drawMs = 0.0;
  std::function<void()> repaint;

 private:
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  CanvasView view_;
  int width_ = 0, height_ = 0;
  float pixelsPerPoint_ = 1.0f;
};

}  // namespace

int runWindow(World& world, const WindowOptions& options) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "window: cannot start the display: %s\n", SDL_GetError());
    return 1;
  }
  // Checked after SDL_Init, since SDL picks its driver there and may settle for one that shows
  // nothing.
  if (virtualVideoDriver() && !options.allowVirtualDisplay) {
    std::fprintf(stderr, "window: no real display (SDL chose its \"%s\" video driver); set DISPLAY, or use --headless or --screenshot\n",
                 SDL_GetCurrentVideoDriver());
    SDL_Quit();
    return 1;
  }
  if (TTF_Init() != 0) {
    std::fprintf(stderr, "window: cannot start the font engine: %s\n", TTF_GetError());
    SDL_Quit();
    return 1;
  }
  IMG_Init(IMG_INIT_PNG);
  int width = options.width, height = options.height;
  if (width <= 0 || height <= 0) defaultSize(width, height);
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  // Without a working accelerated renderer the game still runs, drawn by the CPU.
  if (!renderer && window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    std::fprintf(stderr, "window: cannot open a window: %s\n", SDL_GetError());
    if (window) SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return 1;
  }
  {
    // This inner block ends before the renderer is destroyed and TTF_Quit runs, because the
    // canvas's destructor still frees textures and closes fonts.
    Window probe(window, renderer);
    SdlPainter canvas(renderer);
    TreePainter painter;
    // Draws without the shake's offset and without presenting, so a screenshot shows the picture
    // at rest.
    probe.repaint = [&] {
      painter.draw(world, probe.view(), canvas);
      canvas.endFrame();
    };
    TonePlayer tones(options.sound, world);
    // If the sound cannot be opened the output stays unset and the game goes on without tones.
    if (tones.open()) world.single<AudioJournal>().output = [&tones](const AudioClip& clip, bool loop) { tones.play(clip, loop); };
    // A vibration is a short shake of the picture; a share goes to the clipboard with a notice.
    double shakeUntil = -1.0;
    // A vibration during a shake starts the 0.35 s afresh rather than adding to it.
    world.single<Vibration>().output = [&] { shakeUntil = probe.elapsed + 0.35; };
    DeviceShell& shell = world.single<DeviceShell>();
    shell.openOutput = [&world](const std::string& url) {
      if (SDL_OpenURL(url.c_str()) != 0) world.log().write(std::string("Cannot open ") + url + ": " + SDL_GetError());
    };
    world.single<ScreenCapture>().output = [&probe](const std::string& path) { return probe.screenshot(path); };
    shell.shareOutput = [&painter, &probe](const std::string&, const std::string& text) {
      SDL_SetClipboardText(text.c_str());
      painter.notify("Copied to the clipboard", probe.elapsed + 2.5);
    };

    // SDL sends SDL_TEXTINPUT events only while text input is on.
    SDL_StartTextInput();
    bool running = true;
    bool shotTaken = options.screenshot.empty();
    bool redraw = true;
    std::uint64_t shown = 0;
    Uint64 last = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    while (running) {
      probe.updateView();
      SDL_Event event;
      while (SDL_PollEvent(&event)) {
        switch (event.type) {
          case SDL_QUIT:
            running = false;
            break;
          case SDL_MOUSEBUTTONUP:
            // A tap counts on release, at the place where the button came up.
            if (event.button.button == SDL_BUTTON_LEFT) postTap(world, probe.toCanvas(event.button.x, event.button.y));
            break;
          case SDL_KEYDOWN:
            if (const Key key = keyOf(event.key.keysym.sym); key != Key::Other) postKey(world, key);
            break;
          case SDL_TEXTINPUT:
            postText(world, event.text.text);
            break;
          case SDL_WINDOWEVENT:
            // Uncovering or resizing the window needs a new picture though the tree is unchanged,
            // which the fingerprint alone would miss.
            redraw = true;
            break;
          default:
            break;
        }
      }
      const Uint64 now = SDL_GetPerformanceCounter();
      const double delta = std::min(0.1, static_cast<double>(now - last) / frequency);  // a stall never jumps the game far
      last = now;
      probe.elapsed += delta;
      // The callback replaces world.frame, so it has to step the drawn world too.
      if (options.advance)
        options.advance(delta);
      else
        world.frame(delta);

      const bool shaking = probe.elapsed < shakeUntil;
      painter.setTime(probe.elapsed);
      // Taken after the world has moved on, so it describes the very state drawn below.
      const std::uint64_t look = painter.fingerprint(world);
      const bool changed = redraw || look != shown || shaking || painter.noticeChanged();
      if (changed) {
        CanvasView view = probe.view();
        // Only a copy of the view is moved, so taps still map to the resting picture. The swing
        // fades from at most 6 pixels to none: with 0.175 s left it is at most 3.
        if (shaking) view.originX += static_cast<float>(std::sin(probe.elapsed * 70.0) * 6.0 * (shakeUntil - probe.elapsed) / 0.35);
        const Uint64 drawStart = SDL_GetPerformanceCounter();
        painter.draw(world, view, canvas);
        canvas.endFrame();
        // Stops before SDL_RenderPresent, so waiting for the display is not counted.
        probe.drawMs = 1000.0 * static_cast<double>(SDL_GetPerformanceCounter() - drawStart) / frequency;
        shown = look;
        redraw = false;
      }
      if (!shotTaken && probe.elapsed >= options.screenshotAfter) {
        shotTaken = true;
        if (!probe.screenshot(options.screenshot)) std::fprintf(stderr, "window: screenshot not written: %s\n", SDL_GetError());
      }
      // After presenting, the back buffer's content is undefined, hence the screenshot comes
      // first. A turn that drew nothing leaves the last picture standing.
      if (changed) SDL_RenderPresent(renderer);
      if (!changed) probe.drawMs = 0.0;
      if (options.steer && !options.steer(probe)) running = false;
      if (options.quitAfter > 0 && probe.elapsed >= options.quitAfter) running = false;
      // Nothing moving: wake for input or for the world's next timers a little later.
      if (running) SDL_WaitEventTimeout(nullptr, changed ? 15 : 40);
    }
    // These callbacks capture locals of this block by reference, and the world outlives them; a
    // later call would reach destroyed objects.
    world.single<AudioJournal>().output = nullptr;
    world.single<Vibration>().output = nullptr;
    shell.openOutput = nullptr;
    shell.shareOutput = nullptr;
    world.single<ScreenCapture>().output = nullptr;
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  IMG_Quit();
  TTF_Quit();
  SDL_Quit();
  return 0;
}

}  // namespace quorvana
