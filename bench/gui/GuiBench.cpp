// A busy match in the real window with SDL's software renderer (run it under a virtual X
// display): four seats, all sixteen pawns on the board, the turn ring running, every chat
// bubble up. Prints the game's CPU per frame (World::frame and the tree's drawing, median and
// p99 over the frames) and the whole process's CPU share while the match runs. With
// `--idle-menu` it logs a guest in through the window (the game's services in this process)
// and prints the process's CPU share while the menu sits idle. With
// `--screenshots DIR` it writes the pictures of a match in progress for the docs instead:
// a joint in Master and the arrows in Arrow.
//   gui_bench [--seconds S] [--screenshots DIR | --idle-menu]
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/LocalMatch.h"
#include "app/device/EmbeddedServer.h"
#include "app/device/GameDevice.h"
#include "online/OnlineManager.h"
#include "platform/ui/Layout.h"
#include "match/GameGUIController.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/sdl/SdlDriver.h"
#include "scenes/game/GameScene.h"
#include "state/GameManager.h"

using namespace quorvana;

namespace {

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

void spread(LocalMatch& match, bool joint) {
  // Every seat's pawns out on the ring at different places.
  for (int player = 0; player < 4; ++player) {
    const int base = 3 + player * 2;
    match.placePawns(player, {base, base + 9, base + 18, base + 27});
  }
  if (joint) {
    match.placePawns(0, {10, 10, 20, 30});
    match.joinPawns(0, 0, 1);
  }
}

void showBubbles(World& world) {
  GameGUIController* gui = findMatchController(world);
  if (!gui) return;
  for (std::size_t k = 0; k < gui->PlayersChatBubbles.size(); ++k)
    if (GameObject* bubble = gui->PlayersChatBubbles[k].get()) bubble->SetActive(true);
}

int screenshots(const std::string& dir) {
  struct Shot {
    MyGameMode mode;
    const char* file;
  };
  for (const Shot& shot : {Shot{MyGameMode::Master, "match-master.png"}, Shot{MyGameMode::Arrow, "match-arrow.png"}}) {
    LocalMatchOptions options;
    options.mode = shot.mode;
    options.step = 1.0 / 60.0;
    LocalMatch match({{false}, {true}, {true}, {true}}, options);
    match.start();
    match.runUntil([&] { return match.controller(match.device(0)) && match.controller(match.device(0))->setupDone(); }, 10);
    spread(match, shot.mode == MyGameMode::Master);
    WindowOptions window;
    window.width = 405;
    window.height = 720;
    window.sound = false;
    window.screenshot = dir + "/" + shot.file;
    window.screenshotAfter = 1.0;
    window.quitAfter = 1.2;
    window.advance = [&](double) { match.step(); };
    if (runWindow(*match.device(0).world, window) != 0) return 1;
    std::printf("wrote %s\n", window.screenshot.c_str());
  }
  return 0;
}

int idleMenu(double seconds) {
  const auto data = std::filesystem::temp_directory_path() / ("gui-bench-" + std::to_string(getpid()));
  EmbeddedServer server;
  std::string error;
  if (!server.start(data / "server", error)) {
    std::fprintf(stderr, "gui_bench: %s\n", error.c_str());
    return 1;
  }
  DeviceConfig config;
  config.name = "bench";
  config.profile = data / "profile";
  config.server = server.url();
  GameDevice device(config);
  device.start();
  World& world = device.world();
  bool tapped = false;
  double menuSince = -1, cpuStart = 0, result = -1;
  WindowOptions window;
  window.width = 405;
  window.height = 720;
  window.sound = false;
  window.steer = [&](WindowProbe& probe) {
    if (!tapped) {
      if (GameObject* guest = world.find("GuestButton")) {
        probe.click(probe.toWindow(rectOf(*guest).center()));
        tapped = true;
      }
      return probe.seconds() < 30;
    }
    OnlineManager* online = findOnlineManager(world);
    if (menuSince < 0) {
      if (world.sceneName() == "MenuScene" && online && online->recordLoaded()) menuSince = probe.seconds();
      return probe.seconds() < 30;
    }
    if (cpuStart == 0 && probe.seconds() > menuSince + 2) cpuStart = cpuSeconds() + 1e-9;
    if (cpuStart > 0 && probe.seconds() > menuSince + 2 + seconds) {
      result = 100.0 * (cpuSeconds() - cpuStart) / seconds;
      return false;
    }
    return true;
  };
  const int code = runWindow(world, window);
  std::filesystem::remove_all(data);
  if (code != 0 || result < 0) return 1;
  std::printf("process CPU idle on the menu (services in process): %.2f %% of a core over %.0f s\n", result, seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10.0;
  std::string shots;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--screenshots") == 0) shots = argv[i + 1];
  }
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--idle-menu") == 0) return idleMenu(seconds);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  if (!shots.empty()) return screenshots(shots);

  LocalMatchOptions options;
  options.mode = MyGameMode::Master;
  options.step = 1.0 / 60.0;
  LocalMatch match({{false}, {true}, {true}, {true}}, options);
  match.start();
  match.runUntil([&] { return match.controller(match.device(0)) && match.controller(match.device(0))->setupDone(); }, 10);
  spread(match, true);
  World& world = *match.device(0).world;
  std::vector<double> gameMs, loopMs, drawMs;
  using Clock = std::chrono::steady_clock;
  Clock::time_point loopStart = Clock::now();
  double cpuStart = 0, wallStart = 0;
  bool measuring = false;
  WindowOptions window;
  window.width = 405;
  window.height = 720;
  window.sound = false;
  window.advance = [&](double) {
    const auto t0 = Clock::now();
    match.step();
    showBubbles(world);  // bubbles stay up the whole run
    gameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  };
  window.steer = [&](WindowProbe& probe) {
    const auto now = Clock::now();
    loopMs.push_back(std::chrono::duration<double, std::milli>(now - loopStart).count());
    if (probe.lastDrawMilliseconds() > 0) drawMs.push_back(probe.lastDrawMilliseconds());
    loopStart = now;
    if (!measuring && probe.seconds() > 1.0) {  // after the first textures are made
      measuring = true;
      gameMs.clear();
      loopMs.clear();
      drawMs.clear();
      cpuStart = cpuSeconds();
      wallStart = probe.seconds();
    }
    return probe.seconds() < seconds + 1.0;
  };
  if (runWindow(world, window) != 0) return 1;
  const double wall = seconds;
  const double cpu = cpuSeconds() - cpuStart;
  std::printf("busy match frames: %zu over %.1f s (wall %.1f s from %.1f)\n", gameMs.size(), seconds, wall, wallStart);
  std::printf("game code per frame (World::frame of the match): median %.3f ms, p99 %.3f ms\n", percentile(gameMs, 0.5),
              percentile(gameMs, 0.99));
  std::printf("drawing the tree (software renderer, %zu drawn frames): median %.3f ms, p99 %.3f ms\n", drawMs.size(),
              percentile(drawMs, 0.5), percentile(drawMs, 0.99));
  std::printf("whole loop turn (game + drawing + presenting + waiting): median %.3f ms, p99 %.3f ms\n",
              percentile(loopMs, 0.5), percentile(loopMs, 0.99));
  std::printf("process CPU during the match: %.1f %% of a core\n", 100.0 * cpu / wall);
  return 0;
}
