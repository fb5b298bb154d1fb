/*
 * Runs the game in a window. The top-level options are bound to one static set of arguments, which
 * runGame reads after parsing. It hands over to the headless watch if asked; otherwise it checks
 * the server address and the display, starts the services in this process when no server is named,
 * and builds the device on them. The window then drives the device's world in fixed steps of
 * scaled time. A bad address returns 2; a missing display or services that do not start return 1.
 */
#include <CLI/CLI.hpp>

#include <QuorvanaVersion.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/Commands.h"
#include "app/device/EmbeddedServer.h"
#include "app/device/GameDevice.h"
#include "platform/net/NetLoop.h"
#include "platform/core/World.h"
#include "platform/sdl/SdlDriver.h"

namespace quorvana {
namespace {

struct WindowArgs {
  bool headless = false;
  std::string server;
  std::string profile;
  std::string screenshot;
  double screenshotAfter = 2.0;
  double quitAfter = 0.0;
  double timeScale = 1.0;
  bool mute = false;
};

// Static because the parser keeps references to these fields after addWindowOptions returns, and
// runGame reads the same object later.
WindowArgs& windowArgs() {
  static WindowArgs args;
  return args;
}

}  // namespace

void addWindowOptions(CLI::App& app) {
  WindowArgs& a = windowArgs();
  app.add_flag("--headless", a.headless, "Print a match of four computer players as lines instead of opening the window");
  app.add_option("--server", a.server, "Address of a running quorvana-server (default: its services in this process)");
  app.add_option("--profile", a.profile, "This device's folder of preferences and credentials (default: the data folder's \"profile\")");
  app.add_option("--screenshot", a.screenshot, "Write a PNG of the window after a few seconds (allowed without a real display)");
  app.add_option("--screenshot-after", a.screenshotAfter, "Seconds before the screenshot is taken")->check(CLI::NonNegativeNumber);
  app.add_option("--quit-after", a.quitAfter, "Close the window after this many seconds")->check(CLI::NonNegativeNumber);
  app.add_option("--time-scale", a.timeScale, "How many times faster than the wall clock the game runs (tests)")
      ->check(CLI::Range(0.1, 100.0));
  app.add_flag("--mute", a.mute, "No sound");
}

int runGame() {
  const WindowArgs& a = windowArgs();
  if (a.headless) return runWatch();
  // parseAddress has to run before the scheme is looked at, since it fills `address`. An empty
  // server skips the check and selects the embedded services below.
  if (NetAddress address; !a.server.empty() && (!parseAddress(a.server, address) || (address.scheme != "http" && address.scheme != "https"))) {
    std::cerr << "quorvana: --server must be an address like http://127.0.0.1:8470 or https://host:port, not \"" << a.server
              << "\"\n";
    return 2;
  }
  // A variable that is set but empty counts as no display. A screenshot run passes without one, as
  // the window may then use a virtual display.
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (a.screenshot.empty() && !(x && *x) && !(wayland && *wayland)) {
    std::cerr << "quorvana: no display (DISPLAY and WAYLAND_DISPLAY are empty); use --headless for a match in text, "
                 "or --screenshot FILE\n";
    return 1;
  }
  const std::filesystem::path data = defaultDataFolder();
  // Declared before the device, so it is destroyed after it: the services outlive the device that
  // talks to them.
  std::optional<EmbeddedServer> embedded;
  std::string server = a.server;
  std::string wallet;  // with --server: the wallet setting
  if (server.empty()) {
    embedded.emplace();
    std::string error;
    if (!embedded->start(data / "server", error)) {
      std::cerr << "quorvana: cannot start the game's services: " << error << "\n";
      return 1;
    }
    server = embedded->url();
    wallet = embedded->walletUrl();
    std::cout << "quorvana: services at " << server << " (another window may join with --server " << server << ")"
              << std::endl;
  }
  DeviceConfig config;
  config.name = "quorvana";
  config.profile = a.profile.empty() ? data / "profile" : std::filesystem::path(a.profile);
  config.server = server;
  config.wallet = wallet;
  GameDevice device(config);

  WindowOptions window;
  window.screenshot = a.screenshot;
  window.screenshotAfter = a.screenshotAfter;
  window.quitAfter = a.quitAfter;
  window.sound = !a.mute;
  window.allowVirtualDisplay = !a.screenshot.empty();
  World& world = device.world();
  const double scale = a.timeScale;
  // One step is a sixtieth of a wall second in game time, capped at 0.1 s: scale 1 gives 1/60 s,
  // scale 3 gives 0.05 s, and from scale 6 up the step stays 0.1 s and more steps run instead.
  const double step = std::min(0.1, scale / 60.0);
  double pending = 0.0;
  bool started = false;
  // The captured references stay valid because runWindow is called before these locals go out of
  // scope.
  window.advance = [&device, &world, &started, scale, step, &pending](double seconds) {
    // The first scene loads once the window (and its sound) is up, so its music is heard.
    if (!started) {
      started = true;
      device.start();
    }
    pending += seconds * scale;
    // Time short of a whole step waits in `pending` for the next frame. At scale 1, a frame of
    // 0.04 s runs two steps of 1/60 s and carries over about 0.007 s.
    while (pending >= step) {
      world.frame(step);
      pending -= step;
    }
  };
  return runWindow(world, window);
}

}  // namespace quorvana
