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

// Share of points on a grid over the picture that look like the table's felt (green well
// above red and blue).
double feltShare(SDL_Surface* shot) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGBA32, 0);
  if (!rgba) return 0.0;
  auto felt = [rgba](int x, int y) {
    const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
    return p[1] > 50 && p[1] > p[0] * 2 && p[1] > p[2] + 20;
  };
  constexpr int kGrid = 64;
  int hits = 0;
  for (int gy = 0; gy < kGrid; ++gy)
    for (int gx = 0; gx < kGrid; ++gx) hits += felt(gx * rgba->w / kGrid, gy * rgba->h / kGrid) ? 1 : 0;
  SDL_FreeSurface(rgba);
  return static_cast<double>(hits) / (kGrid * kGrid);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: diceroll_window_smoke OUTPUT.png [seconds]\n");
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
  using namespace quorvana;
  World world(WorldSettings{"dice", 3});
  registerDiceRollScene(world);
  world.loadSceneNow(kDiceRollSceneName);
  const WindowOptions window{
      .title = "Quorvana dice", .screenshot = argv[1], .screenshotAfter = seconds, .quitAfter = seconds + 0.2, .sound = false};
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
