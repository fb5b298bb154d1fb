// Opens the dice screen in a real window, lets a throw run for a few seconds, writes a
// screenshot and checks the 3D view reached the window: the felt must cover a good part of
// it. `diceroll_window_smoke OUTPUT.png [seconds]`; run under a virtual X display.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>

#include "platform/core/World.h"
#include "platform/sdl/SdlDriver.h"
#include "scenes/diceroll/DiceRollScene.h"

namespace {

// Share of the picture's pixels that look like the table's felt (green well above red and blue).
double feltShare(SDL_Surface* surface) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  if (!rgba) return 0.0;
  long hits = 0;
  for (int y = 0; y < rgba->h; ++y) {
    const auto* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) {
      const Uint8* p = row + x * 4;
      if (p[1] > 50 && p[1] > p[0] * 2 && p[1] > p[2] + 20) ++hits;
    }
  }
  const double share = static_cast<double>(hits) / (static_cast<double>(rgba->w) * rgba->h);
  SDL_FreeSurface(rgba);
  return share;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: diceroll_window_smoke OUTPUT.png [seconds]\n");
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
  using namespace quorvana;
  registerDiceRollScene();
  World world(WorldSettings{"dice", 3});
  world.loadSceneNow(kDiceRollSceneName);
  WindowOptions window;
  window.title = "Quorvana dice";
  window.screenshot = argv[1];
  window.screenshotAfter = seconds;
  window.quitAfter = seconds + 0.2;
  window.sound = false;
  if (runWindow(world, window) != 0) return 1;

  SDL_Surface* shot = IMG_Load(argv[1]);
  if (!shot) {
    std::fprintf(stderr, "diceroll_window_smoke: no screenshot: %s\n", IMG_GetError());
    return 1;
  }
  const double share = feltShare(shot);
  SDL_FreeSurface(shot);
  std::printf("the felt covers %.1f%% of the window\n", share * 100);
  return share > 0.15 ? 0 : 1;
}
