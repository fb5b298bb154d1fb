// `quorvana replay SOURCE`: the replay viewer in a window. SOURCE is a match record file (its
// JSON form, or the compact form the server stores), or with --server a match number of the
// profile's player or a share code anyone may open. A file that cannot be read, or a record
// that is damaged, exits 2 with one line naming what is wrong; a match the server does not
// have, or that is not the player's, exits 1 with the server's message.
#include <CLI/CLI.hpp>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/Commands.h"
#include "app/device/GameDevice.h"
#include "online/GuestIdentity.h"
#include "online/StoredLogin.h"
#include "platform/core/World.h"
#include "platform/net/NetLoop.h"
#include "platform/sdl/SdlDriver.h"
#include "platform/services/BackendService.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "replay/RecordRequests.h"
#include "replay/ReplayCodec.h"
#include "replay/ReplayViewer.h"
#include "scenes/replay/ReplayScene.h"

namespace quorvana {
namespace {

struct ReplayArgs {
  std::string source;
  std::string server;
  std::string profile;
  std::string save;
  std::string screenshot;
  double screenshotAfter = 2.0;
  double quitAfter = 0.0;
  double at = 0.0;
  int speed = 1;
  bool play = false;
};

std::optional<replay::MatchReplay> readFile(const std::string& path, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return why = "cannot be read", std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  return bytes.starts_with("QR") ? replay::decodeCompact(bytes, why) : replay::readReplayJson(bytes, why);
}

bool allDigits(const std::string& text) {
  return !text.empty() && text.size() < 19 && text.find_first_not_of("0123456789") == std::string::npos;
}

// Logs the profile's player in and asks the server for the record; the device's frames run
// until the answer came (15 s at most).
std::optional<replay::MatchReplay> fetch(GameDevice& device, const ReplayArgs& a, std::string& error) {
  World& world = device.world();
  Prefs& local = prefs(world);
  const bool byCode = !allDigits(a.source);
  StoredLogin login = storedLogin(world);
  if (login.kind == StoredLogin::Kind::None && !byCode) {
    error = "this profile keeps no login (a guest's, or an e-mail account's device token); log in once in the game with --profile, or use a share code";
    return std::nullopt;
  }
  if (login.kind == StoredLogin::Kind::None) {
    // A share code opens for anyone: the profile's guest asks (a new one if it has none); the
    // game's own login type stays as it is.
    login.kind = StoredLogin::Kind::Guest;
    if (login.guestId.empty()) {
      login.guestId = newGuestIdentifier();
      local.SetString(kGuestIdKey, login.guestId);
      local.Save();
    }
  }
  bool finished = false;
  std::optional<replay::MatchReplay> found;
  World* home = &world;
  const auto loggedIn = [&, home](BackendResult result, LoginResult) {
    if (!result.ok) {
      error = result.transport ? "the server cannot be reached" : "cannot log in: " + result.error;
      finished = true;
      return;
    }
    const auto got = [&](std::optional<replay::MatchReplay> record, std::string why) {
      found = std::move(record);
      error = why;
      finished = true;
    };
    if (byCode) fetchSharedRecord(*home, a.source, got);
    else fetchOwnRecord(*home, std::stoll(a.source), got);
  };
  // As the game logs the profile in; a share code may make a guest account of a new guest.
  loginWithStored(world, login, byCode, loggedIn);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!finished && std::chrono::steady_clock::now() < deadline) {
    world.frame(0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!finished) error = "the server did not answer in 15 s";
  return found;
}

int runReplay(const ReplayArgs& a) {
  std::optional<GameDevice> device;
  std::optional<World> bare;
  std::optional<replay::MatchReplay> record;
  std::error_code ec;
  if (std::filesystem::is_regular_file(a.source, ec)) {
    std::string why;
    record = readFile(a.source, why);
    if (!record) {
      std::cerr << "quorvana replay: " << a.source << ": " << why << "\n";
      return 2;
    }
    bare.emplace();
  } else {
    if (a.server.empty()) {
      std::cerr << "quorvana replay: " << a.source << " is no file; a match number or share code needs --server URL\n";
      return 2;
    }
    NetAddress address;
    if (!parseAddress(a.server, address) || (address.scheme != "http" && address.scheme != "https")) {
      std::cerr << "quorvana replay: --server must be an address like http://127.0.0.1:8470, not \"" << a.server << "\"\n";
      return 2;
    }
    DeviceConfig config;
    config.name = "replay";
    config.profile = a.profile.empty() ? defaultDataFolder() / "profile" : std::filesystem::path(a.profile);
    config.server = a.server;
    device.emplace(config);
    std::string error;
    record = fetch(*device, a, error);
    if (!record) {
      std::cerr << "quorvana replay: " << error << "\n";
      return 1;
    }
  }
  if (!a.save.empty()) {
    std::ofstream out(a.save, std::ios::binary);
    out << replay::writeReplayJson(*record) << "\n";
    if (!out) {
      std::cerr << "quorvana replay: cannot write " << a.save << "\n";
      return 1;
    }
  }
  World& world = device ? device->world() : *bare;
  registerReplayScene(world);
  openReplay(world, std::move(*record), {});
  world.frame(0.0);  // builds the viewer
  if (ReplayViewer* viewer = ReplayViewer::find(world)) {
    while (viewer->speed() < a.speed) viewer->NextSpeed();
    if (a.at > 0) viewer->ScrubTo(a.at);
    if (a.play) viewer->TogglePlay();
  }
  WindowOptions window;
  window.title = "Quorvana replay";
  window.screenshot = a.screenshot;
  window.screenshotAfter = a.screenshotAfter;
  window.quitAfter = a.quitAfter;
  window.sound = false;
  window.allowVirtualDisplay = !a.screenshot.empty();
  window.advance = [&world](double seconds) { world.frame(std::min(seconds, 0.1)); };
  return runWindow(world, window);
}

}  // namespace

void addReplayCommand(CLI::App& app, int& exitCode) {
  auto a = std::make_shared<ReplayArgs>();
  CLI::App* command = app.add_subcommand("replay", "Watch a recorded match: a record file, or a match number or share code with --server");
  command->add_option("SOURCE", a->source, "A match record file, a match number of the profile's player, or a share code")->required();
  command->add_option("--server", a->server, "The server that keeps the match (for a match number or share code)");
  command->add_option("--profile", a->profile, "The device folder whose player asks for his match (default: the game's)");
  command->add_option("--save", a->save, "Also write the record to this file (JSON)");
  command->add_option("--speed", a->speed, "Start at this speed")->check(CLI::IsMember({1, 2, 4, 8, 16}));
  command->add_option("--at", a->at, "Start at this fraction of the match (0 to 1)")->check(CLI::Range(0.0, 1.0));
  command->add_flag("--play", a->play, "Start playing at once");
  command->add_option("--screenshot", a->screenshot, "Write a PNG of the window after a few seconds (allowed without a real display)");
  command->add_option("--screenshot-after", a->screenshotAfter, "Seconds before the screenshot is taken")->check(CLI::NonNegativeNumber);
  command->add_option("--quit-after", a->quitAfter, "Close the window after this many seconds")->check(CLI::NonNegativeNumber);
  command->callback([a, &exitCode] { exitCode = runReplay(*a); });
}

}  // namespace quorvana
