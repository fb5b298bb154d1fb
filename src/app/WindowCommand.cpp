#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

#include "app/Commands.h"
#include "app/LocalMatch.h"
#include "platform/sdl/SdlDriver.h"

namespace quorvana {
namespace {

struct WindowArgs {
  bool headless = false;
  int players = 4;
  std::string screenshot;
  double screenshotAfter = 2.0;
  double quitAfter = 0.0;
};

WindowArgs& windowArgs() {
  static WindowArgs args;
  return args;
}

bool haveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

void addWindowOptions(CLI::App& app) {
  app.add_flag("--headless", windowArgs().headless, "Print a computer match as lines instead of opening the window");
  app.add_option("--players", windowArgs().players, "Players at the table in the window: 2 or 4")->check(CLI::IsMember({2, 4}));
  app.add_option("--screenshot", windowArgs().screenshot, "Write a PNG of the window after a few seconds");
  app.add_option("--screenshot-after", windowArgs().screenshotAfter, "Seconds before the screenshot is taken");
  app.add_option("--quit-after", windowArgs().quitAfter, "Close the window after this many seconds");
}

bool windowWanted() { return !windowArgs().headless && haveDisplay(); }

int runWindowMatch(const std::string& variant) {
  LocalMatchOptions options;
  options.mode = gameModeFromString(variant).value_or(MyGameMode::Classic);
  options.step = 1.0 / 60.0;
  std::vector<MatchSeat> seats{MatchSeat{false}};
  for (int i = 1; i < windowArgs().players; ++i) seats.push_back(MatchSeat{true});
  LocalMatch match(seats, options);
  match.start();
  WindowOptions window;
  window.screenshot = windowArgs().screenshot;
  window.screenshotAfter = windowArgs().screenshotAfter;
  window.quitAfter = windowArgs().quitAfter;
  double pending = 0.0;
  window.advance = [&](double delta) {
    pending += delta;
    while (pending >= options.step) {
      match.step();
      pending -= options.step;
    }
  };
  return runWindow(*match.device(0).world, window);
}

}  // namespace quorvana
