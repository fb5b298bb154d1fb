// Opens the match of one human and three computer players in a real window, lets it run for a
// few seconds, writes a screenshot and checks it shows the board: each corner's colour must
// cover a good part of the picture. `gui_smoke OUTPUT.png [seconds]`; run under a virtual X
// display by the GUI smoke test. Exit 0 when the picture passes.
#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/LocalMatch.h"
#include "platform/sdl/SdlDriver.h"
#include "scenes/board/BoardArt.h"

namespace {

// Share of the picture's pixels within a small distance of `color`.
double coverage(SDL_Surface* surface, quorvana::Color color) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  if (!rgba) return 0.0;
  long hits = 0;
  const auto target = std::array<int, 3>{static_cast<int>(color.r * 255), static_cast<int>(color.g * 255), static_cast<int>(color.b * 255)};
  for (int y = 0; y < rgba->h; ++y) {
    const auto* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) {
      const Uint8* p = row + x * 4;
      if (std::abs(p[0] - target[0]) + std::abs(p[1] - target[1]) + std::abs(p[2] - target[2]) < 40) ++hits;
    }
  }
  const double share = static_cast<double>(hits) / (static_cast<double>(rgba->w) * rgba->h);
  SDL_FreeSurface(rgba);
  return share;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui_smoke OUTPUT.png [seconds]\n");
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
  using namespace quorvana;
  LocalMatchOptions options;
  LocalMatch match({{false}, {true}, {true}, {true}}, options);
  match.start();
  double pending = 0.0;
  WindowOptions window;
  window.screenshot = argv[1];
  window.screenshotAfter = seconds;
  window.quitAfter = seconds + 0.2;
  window.sound = false;
  window.advance = [&](double delta) {
    pending += delta;
    while (pending >= options.step) {
      match.step();
      pending -= options.step;
    }
  };
  if (runWindow(*match.device(0).world, window) != 0) return 1;

  SDL_Surface* shot = IMG_Load(argv[1]);
  if (!shot) {
    std::fprintf(stderr, "gui_smoke: no screenshot: %s\n", IMG_GetError());
    return 1;
  }
  bool ok = true;
  for (int corner = 0; corner < 4; ++corner) {
    const double share = coverage(shot, board::cornerColor(corner));
    std::printf("corner %d colour covers %.1f%% of the window\n", corner, share * 100);
    ok = ok && share > 0.02;
  }
  SDL_FreeSurface(shot);
  std::printf(ok ? "the board is on screen\n" : "the board is missing\n");
  return ok ? 0 : 1;
}
