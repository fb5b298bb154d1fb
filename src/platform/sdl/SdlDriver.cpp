/*
 * Opens an SDL window and runs a world in it until the window is closed or a time limit passes.
 * Each loop turn takes input, moves the game on, then lets Painter walk the object tree, which
 * draws it and refills the list of tappable rectangles that the next turn's clicks are tested
 * against. Painter keeps textures and fonts between frames and counts frames to find those out of
 * use, so endFrame has to follow draw. Sounds reach TonePlayer through the world's audio journal.
 * Both helpers live in an inner block, so they release their SDL resources before the renderer and
 * libraries go.
 */
#include "platform/sdl/SdlDriver.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/AudioSource.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace quorvana {
namespace {

// The canvas size in scene units. runWindow derives a single scale for both axes from it, so
// shapes keep their proportions in a window of another shape.
constexpr float kReferenceWidth = 720.0f;
constexpr float kReferenceHeight = 1280.0f;
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct ScreenRect {
  float x, y, w, h;  // top-left corner and size in window pixels
  // All four edges count as inside, so two touching rectangles both contain a point on their
  // shared edge; the order of the tap search then decides.
  bool contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

SDL_Color toSdl(Color c) {
  // Clamping comes first because a value outside 0 to 1 would not fit a Uint8. 0.5 becomes 127.5
  // and rounds to 128; 1.2 becomes 255.
  auto channel = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// Pictures without pixels are drawn from their name: round ones as discs, the rest as boxes.
bool isRound(const std::string& name) {
  // A word counts anywhere in the name, so "pawn-top-2" is round because it contains "pawn".
  for (const char* word : {"pawn", "ring", "avatar", "timer", "circle", "dot"})
    if (name.find(word) != std::string::npos) return true;
  return false;
}

class Painter {
 public:
  Painter(SDL_Renderer* renderer, float scale, float originX, float originY)
      : renderer_(renderer), scale_(scale), originX_(originX), originY_(originY) {}
  // Textures belong to the renderer and fonts to SDL_ttf, so a Painter has to be destroyed before
  // SDL_DestroyRenderer and TTF_Quit run.
  ~Painter() {
    for (auto& [key, texture] : texts_) SDL_DestroyTexture(texture.texture);
    for (auto& [key, texture] : pictures_) SDL_DestroyTexture(texture.texture);
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
  }

  void setView(float scale, float originX, float originY) {
    scale_ = scale;
    originX_ = originX;
    originY_ = originY;
  }

  // Draws the tree and collects the buttons that can be tapped, topmost last.
  void draw(const World& world, std::vector<std::pair<ScreenRect, Button*>>& buttons) {
    // The roots are placed against the whole canvas in window pixels. The canvas has the window's
    // shape only by chance; the origin holds the margin left over on each side.
    const ScreenRect canvas{originX_, originY_, kReferenceWidth * scale_, kReferenceHeight * scale_};
    for (const auto& root : world.roots()) drawObject(*root, canvas, scale_, buttons);
  }

 private:
  // One uploaded picture, found by the address of its pixel buffer. Holding the buffer stops a new
  // one from being allocated at the same address and matching an old texture.
  struct PictureTexture {
    SDL_Texture* texture;
    std::shared_ptr<const std::vector<std::uint32_t>> keepAlive;  // the key stays valid while cached
    int lastUsed = 0;
  };
  // One rendered text. w and h are the size of the finished block in pixels, which drawText needs
  // to align it.
  struct TextTexture {
    SDL_Texture* texture;
    int w, h;
    int lastUsed;
  };

  void drawObject(const GameObject& object, const ScreenRect& parent, float parentScale,
                  std::vector<std::pair<ScreenRect, Button*>>& buttons) {
    // Returning here skips the whole subtree, so the children of an inactive object are neither
    // drawn nor tappable.
    if (!object.activeSelf()) return;
    // An object's own scale affects its size, while its offset from the anchor uses the parent's
    // scale alone. At scale 1 on the 720 by 1280 canvas, anchor (0.5, 1) with position (0, -100)
    // puts the centre at (360, 100); a size of 200 by 80 then gives a rectangle starting at (260,
    // 60).
    const float sx = parentScale * object.localScale.x;
    const float sy = parentScale * object.localScale.y;
    const float anchorX = parent.x + parent.w * object.anchor.x;
    const float anchorY = parent.y + parent.h * (1.0f - object.anchor.y);  // y grows upwards in the scene
    const float cx = anchorX + object.anchoredPosition.x * parentScale;
    const float cy = anchorY - object.anchoredPosition.y * parentScale;
    const ScreenRect rect{cx - object.size.x * sx / 2, cy - object.size.y * sy / 2, object.size.x * sx, object.size.y * sy};

    if (const auto* image = object.GetComponent<Image>(); image && image->isActiveAndEnabled()) drawImage(*image, rect);
    if (const auto* text = object.GetComponent<Text>(); text && text->isActiveAndEnabled()) drawText(*text, rect, sy);
    // Buttons are listed in drawing order, parents before children, which is what lets the tap
    // search take the last match as the topmost. The list holds plain pointers into the tree, so
    // it describes just the tree that was drawn.
    if (auto* button = object.GetComponent<Button>(); button && button->interactable && button->isActiveAndEnabled())
      buttons.emplace_back(rect, button);
    // Children are anchored inside this object's rectangle and get the smaller of the two scales,
    // so a parent stretched along one axis does not stretch them.
    for (const auto& child : object.children()) drawObject(*child, rect, std::min(sx, sy), buttons);
  }

  void drawImage(const Image& image, const ScreenRect& r) {
    const SDL_Color c = toSdl(image.color);
    if (c.a == 0 || r.w <= 0 || r.h <= 0) return;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (image.sprite.pixels) {
      drawPixels(image.sprite, c, r);
      return;
    }
    // fillAmount is ignored when there is no fill method, so such a picture is drawn whole
    // whatever the amount says.
    const float fill = image.fillMethod == FillMethod::None ? 1.0f : std::clamp(image.fillAmount, 0.0f, 1.0f);
    if (image.fillMethod == FillMethod::Radial || isRound(image.sprite.name)) {
      disc(r, c, fill, image.fillMethod == FillMethod::Radial);
      return;
    }
    // A horizontal fill keeps the left edge and cuts the right: 200 pixels wide at 0.25 draws 50.
    // The darker edge is drawn around that filled part.
    SDL_FRect box{r.x, r.y, image.fillMethod == FillMethod::Horizontal ? r.w * fill : r.w, r.h};
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &box);
    // A darker edge keeps neighbouring cells apart.
    SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(c.r * 0.6), static_cast<Uint8>(c.g * 0.6), static_cast<Uint8>(c.b * 0.6), c.a);
    SDL_RenderDrawRectF(renderer_, &box);
  }

  // A filled disc, or for rings (`ring`) a band, covering `fill` of the turn clockwise from the top.
  void disc(const ScreenRect& r, SDL_Color c, float fill, bool ring) {
    const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    const float outer = std::min(r.w, r.h) / 2, inner = ring ? outer * 0.82f : 0.0f;
    const int steps = 48;
    // A full turn has 48 slices and a part of it proportionally fewer, rounded up; the slices then
    // share the fill evenly, so the end is exact. At 0.51 there are 25 slices of 0.0204 turn each.
    // At 0 the one slice has no width and shows nothing.
    const int used = std::max(1, static_cast<int>(std::ceil(steps * fill)));
    std::vector<SDL_Vertex> vertices;
    auto point = [&](float radius, float turn) {
      // Turn 0 is straight up, and because y grows downwards on screen a growing angle runs
      // clockwise.
      const float angle = -static_cast<float>(M_PI) / 2 + turn * 2 * static_cast<float>(M_PI);
      return SDL_Vertex{{cx + radius * std::cos(angle), cy + radius * std::sin(angle)}, c, {0, 0}};
    };
    for (int i = 0; i < used; ++i) {
      const float a = fill * static_cast<float>(i) / used, b = fill * static_cast<float>(i + 1) / used;
      if (inner <= 0) {
        vertices.push_back({{cx, cy}, c, {0, 0}});
        vertices.push_back(point(outer, a));
        vertices.push_back(point(outer, b));
      } else {
        // Each slice of a band is a four-cornered piece, made of two triangles that share the
        // diagonal from inner a to outer b.
        vertices.push_back(point(inner, a));
        vertices.push_back(point(outer, a));
        vertices.push_back(point(outer, b));
        vertices.push_back(point(inner, a));
        vertices.push_back(point(outer, b));
        vertices.push_back(point(inner, b));
      }
    }
    SDL_RenderGeometry(renderer_, nullptr, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
  }

  // A picture with pixels, tinted by the image's colour; its texture is made once.
  void drawPixels(const Picture& picture, SDL_Color tint, const ScreenRect& r) {
    const auto* key = picture.pixels.get();
    auto it = pictures_.find(key);
    if (it == pictures_.end()) {
      // The upload reads width times height pixels from the buffer, so a buffer of any other
      // length is refused before a texture is made.
      if (picture.width <= 0 || picture.height <= 0 ||
          picture.pixels->size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return;
      SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, picture.width, picture.height);
      if (!texture) return;
      // The pitch is in bytes: four for each 32-bit pixel.
      SDL_UpdateTexture(texture, nullptr, picture.pixels->data(), picture.width * 4);
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
      it = pictures_.emplace(key, PictureTexture{texture, picture.pixels}).first;
    }
    it->second.lastUsed = frame_;
    // The tint is set on each draw and not stored in the pixels, because several images may share
    // one texture in different colours.
    SDL_SetTextureColorMod(it->second.texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(it->second.texture, tint.a);
    const SDL_FRect target{r.x, r.y, r.w, r.h};
    SDL_RenderCopyF(renderer_, it->second.texture, nullptr, &target);
  }

  void drawText(const Text& text, const ScreenRect& r, float scale) {
    if (text.text.empty()) return;
    // Text is rendered at its final pixel size instead of being stretched, which keeps it sharp;
    // the lower limit of 6 holds in very small windows.
    const int pixelSize = std::max(6, static_cast<int>(std::lround(text.fontSize * scale)));
    TTF_Font* font = fontFor(pixelSize, text.bold);
    if (!font) return;
    const SDL_Color c = toSdl(text.color);
    // The colour is part of the key because it is rendered into the glyphs, unlike the tint of a
    // picture. The separator keeps the text apart from the numbers after it.
    const std::string key = text.text + '\x1f' + std::to_string(pixelSize) + (text.bold ? "b" : "") + '\x1f' +
                            std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
    auto it = texts_.find(key);
    if (it == texts_.end()) {
      SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, text.text.c_str(), c, static_cast<Uint32>(std::max(1.0f, r.w)));
      if (!surface) return;
      SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
      it = texts_.emplace(key, TextTexture{texture, surface->w, surface->h, frame_}).first;
      SDL_FreeSurface(surface);
    }
    it->second.lastUsed = frame_;
    float x = r.x;
    if (text.align == TextAlign::Center) x = r.x + (r.w - it->second.w) / 2;
    if (text.align == TextAlign::Right) x = r.x + r.w - it->second.w;
    const SDL_FRect target{x, r.y + (r.h - it->second.h) / 2, static_cast<float>(it->second.w), static_cast<float>(it->second.h)};
    SDL_RenderCopyF(renderer_, it->second.texture, nullptr, &target);
  }

  TTF_Font* fontFor(int size, bool bold) {
    // Size and weight share one number: 20 regular is 40 and 20 bold is 41. A failed open is
    // stored as null too, so each size and weight is tried and reported once.
    const int key = size * 2 + (bold ? 1 : 0);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(bold ? kBoldFontPath : kFontPath, size);
    if (!font) std::fprintf(stderr, "window: font not found: %s\n", TTF_GetError());
    fonts_[key] = font;
    return font;
  }

 public:
  // Drops text textures not drawn for a while, so changing texts do not grow memory.
  void endFrame() {
    // A picture that is painted anew every frame (the dice table) leaves its old textures here.
    std::erase_if(pictures_, [this](auto& entry) {
      // Pictures drawn in this frame or the one before stay; a difference of 2 frees the texture
      // and, with it, the hold on the pixel buffer. This runs before the counter moves on, so it
      // compares with the frame just drawn.
      if (frame_ - entry.second.lastUsed <= 1) return false;
      SDL_DestroyTexture(entry.second.texture);
      return true;
    });
    ++frame_;
    // Texts are swept once in 120 frames. One last drawn in frame 100 survives the sweep at 120,
    // being 20 old, and goes at 240, being 140 old.
    if (frame_ % 120 != 0) return;
    for (auto it = texts_.begin(); it != texts_.end();) {
      if (frame_ - it->second.lastUsed > 120) {
        SDL_DestroyTexture(it->second.texture);
        it = texts_.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  SDL_Renderer* renderer_;
  float scale_, originX_, originY_;
  std::map<int, TTF_Font*> fonts_;
  std::map<std::string, TextTexture> texts_;
  std::map<const void*, PictureTexture> pictures_;
  int frame_ = 0;
};

// Plays generated tones for the game's sounds (one short sine burst per play).
class TonePlayer {
 public:
  TonePlayer() {
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    // With no callback in the wanted format the device plays what is queued, and allowing no
    // changes makes SDL convert to this format itself. A device opens paused, hence the unpausing;
    // an id of 0 means that opening failed.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, 0);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
  }
  ~TonePlayer() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
  }
  void play(const AudioClip& clip, bool loop) {
    if (device_ == 0 || loop) return;  // background loops stay silent: a plain tone would grate
    // Queued tones play one after another and are not mixed. Once more than a second is waiting
    // (44100 samples of 4 bytes, 176400 bytes), new tones are dropped so that sound does not lag
    // behind the game.
    if (SDL_GetQueuedAudioSize(device_) > static_cast<Uint32>(spec_.freq) * sizeof(float)) return;
    // A clip is cut to one second; 0.25 s gives 11025 samples.
    const int samples = static_cast<int>(std::min(clip.seconds, 1.0) * spec_.freq);
    std::vector<float> wave(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(spec_.freq);
      // The volume falls in a straight line to almost nothing at the last sample, which avoids a
      // click where the tone stops.
      const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(samples);
      wave[static_cast<std::size_t>(i)] = 0.2f * fade * std::sin(2.0f * static_cast<float>(M_PI) * clip.frequency * t);
    }
    SDL_QueueAudio(device_, wave.data(), static_cast<Uint32>(wave.size() * sizeof(float)));
  }

 private:
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
};

// Reads back what has been drawn so far, so it has to run before SDL_RenderPresent, after which
// the back buffer's contents are undefined. The size has to be the renderer's output size. False
// means that the surface, the reading or the PNG failed.
bool saveScreenshot(SDL_Renderer* renderer, int width, int height, const std::string& path) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return false;
  const bool read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch) == 0;
  const bool saved = read && IMG_SavePNG(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}

}  // namespace

// Returns 1 when the display, the font engine or the window cannot be started, undoing what had
// been started by then, and 0 after a normal run.
int runWindow(World& world, const WindowOptions& options) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | (options.sound ? SDL_INIT_AUDIO : 0)) != 0) {
    std::fprintf(stderr, "window: cannot start the display: %s\n", SDL_GetError());
    return 1;
  }
  if (TTF_Init() != 0) {
    std::fprintf(stderr, "window: cannot start the font engine: %s\n", TTF_GetError());
    SDL_Quit();
    return 1;
  }
  IMG_Init(IMG_INIT_PNG);
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                        options.height, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  // Falls back to software drawing when no renderer with vertical sync can be had.
  if (!renderer && window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    std::fprintf(stderr, "window: cannot open a window: %s\n", SDL_GetError());
    if (window) SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return 1;
  }
  {
    Painter painter(renderer, 1.0f, 0.0f, 0.0f);
    TonePlayer tones;
    // The callback refers to the local tones object, so it has to be taken off the journal before
    // this block ends; the line after the loop does that.
    if (options.sound) world.single<AudioJournal>().output = [&tones](const AudioClip& clip, bool loop) { tones.play(clip, loop); };

    bool running = true;
    bool shotTaken = options.screenshot.empty();
    Uint64 last = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    double elapsed = 0.0;
    std::vector<std::pair<ScreenRect, Button*>> buttons;
    while (running) {
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(renderer, &w, &h);
      // The tighter axis decides and the other gets equal margins. A window of 1080 by 1280 has
      // ratios 1.5 and 1, so the scale is 1 and originX is (1080 - 720) / 2 = 180.
      const float scale = std::min(static_cast<float>(w) / kReferenceWidth, static_cast<float>(h) / kReferenceHeight);
      painter.setView(scale, (static_cast<float>(w) - kReferenceWidth * scale) / 2, (static_cast<float>(h) - kReferenceHeight * scale) / 2);

      SDL_Event event;
      // Clicks are tested against the buttons of the last drawn frame, which is what the player
      // was looking at. In the first turn the list is still empty.
      while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) running = false;
        if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT) {
          // The topmost button under the pointer takes the tap.
          for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
            if (it->first.contains(static_cast<float>(event.button.x), static_cast<float>(event.button.y))) {
              WorldScope scope(world);
              // A button whose click returns false does not use up the tap; the search goes on to
              // the one below.
              if (it->second->click()) break;
            }
          }
        }
      }
      const Uint64 now = SDL_GetPerformanceCounter();
      // Elapsed time adds up these capped steps, so the screenshot and quit delays count game
      // time: a pause of 2 s adds 0.1 s to them.
      const double delta = std::min(0.1, static_cast<double>(now - last) / frequency);  // a stall never jumps the game far
      last = now;
      elapsed += delta;
      // The callback replaces the world's own frame, so it has to step the drawn world itself.
      if (options.advance)
        options.advance(delta);
      else
        world.frame(delta);

      SDL_SetRenderDrawColor(renderer, 24, 32, 48, 255);
      SDL_RenderClear(renderer);
      buttons.clear();
      painter.draw(world, buttons);
      painter.endFrame();
      if (!shotTaken && elapsed >= options.screenshotAfter) {
        shotTaken = true;
        if (!saveScreenshot(renderer, w, h, options.screenshot))
          std::fprintf(stderr, "window: screenshot not written: %s\n", SDL_GetError());
      }
      SDL_RenderPresent(renderer);
      if (options.quitAfter > 0 && elapsed >= options.quitAfter) running = false;
    }
    world.single<AudioJournal>().output = nullptr;
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  IMG_Quit();
  TTF_Quit();
  SDL_Quit();
  return 0;
}

}  // namespace quorvana
