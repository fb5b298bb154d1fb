#pragma once
// A whole match in one process: one headless device (World) per human player, joined by the
// in-process room hub, each with its own stand-in backend and wallet client, all stepped
// together on one virtual clock. With no human, one device watches the computer players.
// The rules simulator, the program's default run and the multi-device tests are built on it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/device/BotDraws.h"
#include "platform/core/Handle.h"
#include "platform/headless/HeadlessDriver.h"
#include "state/Enums.h"

namespace quorvana {

class World;
class GameDevice;
class LocalRoomHub;
class LocalRoomClient;
class RecordingBackend;
class RecordingHttpClient;
class GameGUIController;
class LudoPawnController;
class GameDiceController;

struct MatchSeat {
  bool bot = false;
};

struct LocalMatchOptions {
  MyGameMode mode = MyGameMode::Classic;
  bool privateRoom = false;  // a private room (no computer players allowed)
  int stake = 100;
  int coins = 5000;          // every human's coins before the match
  int first = 0;             // the starting player index
  std::vector<int> botDiceValues;  // empty: drawn from `seed` as for a public room
  std::vector<float> botDelays;
  std::uint64_t seed = 1;
  double step = 1.0 / 20.0;  // frame step of the virtual clock
  double rollAnimationSeconds = 0.5;
  // Seconds after start() at which each human device's match scene starts (default: at once).
  std::vector<double> sceneDelays;
  // Pass the frames in which nothing is due at once (same results as stepping each frame).
  bool eventClock = true;
  // The devices keep no log lines and no record of sounds played (a batch of matches that
  // nobody reads).
  bool muteLogs = false;
};

class LocalMatch {
 public:
  struct Device {
    std::unique_ptr<GameDevice> host;  // built by the composition root
    World* world = nullptr;
    std::shared_ptr<LocalRoomClient> room;
    std::shared_ptr<RecordingBackend> backend;
    std::shared_ptr<RecordingHttpClient> http;
    int seat = -1;         // the player index this device plays; -1 for the watcher
    double sceneAt = 0.0;  // when its match scene starts
    bool started = false;
    bool left = false;
    Ref<GameGUIController> gui;  // its match controller, found once while it lives
  };

  // `seats` in turn order; player k is named so that the match's own sort keeps that order.
  LocalMatch(std::vector<MatchSeat> seats, LocalMatchOptions options);
  ~LocalMatch();
  LocalMatch(const LocalMatch&) = delete;
  LocalMatch& operator=(const LocalMatch&) = delete;

  static std::string accountId(int player, bool bot);

  // Joins every human device to one room; the match scenes start at their scene times.
  void start();
  void step();
  // One frame where something happens, after passing the idle frames before it; at most
  // `maxFrames` frames in all.
  void advance(std::int64_t maxFrames);
  // Frames from now until virtual time `end`.
  std::int64_t framesUntil(double end) const;
  void run(double seconds);
  bool runUntil(const std::function<bool()>& done, double maxSeconds);
  double time() const { return driver_->time(); }
  const HeadlessDriver& driver() const { return *driver_; }

  std::vector<Device>& devices() { return devices_; }
  Device& device(std::size_t i) { return devices_[i]; }
  // The device that plays player `seat` (nullptr for a computer seat or a player who left).
  Device* deviceOfSeat(int seat);
  const std::vector<MatchSeat>& seats() const { return seats_; }
  const LocalMatchOptions& options() const { return options_; }
  GameGUIController* controller(Device& device) const;
  // The device's match controller, whether it has started or left (nullptr before its scene).
  static GameGUIController* matchControllerOf(Device& device);

  // ---- acting for a device's human
  // True while the device's own dice waits for a tap.
  static bool diceAwaitsTap(Device& device);
  // Player-local pawn indices (0-3) highlighted for a tap on the device.
  static std::vector<int> highlightedPawns(Device& device);
  static bool tapDice(Device& device);
  static bool tapPawn(Device& device, int pawn);
  // The device's player leaves the match (the leave button) and so the room.
  void leave(Device& device);

  // ---- reading a device's board
  static LudoPawnController* pawnOf(Device& device, int player, int pawn);
  static GameDiceController* diceOf(Device& device, int player);

  // ---- setting up a position (after setup, before the first turn), on every device alike
  // Puts player `player`'s four pawns at route positions -1 (yard) ... 56 (home); pawns at home
  // count as finished.
  void placePawns(int player, const std::vector<int>& positions);
  // Joins two pawns of `player` standing on one cell into a joint (`pawnB` leads).
  void joinPawns(int player, int pawnA, int pawnB);
  void setCanEnterHome(int player, bool open);

  // Makes the device's next uniform draw from `lo` to `hi` come out as `value` (the local
  // human's roll, his arrow bonus): the device's random source is reseeded accordingly.
  static void forceNextDraw(World& world, int lo, int hi, int value);

  // True once every device still in the match shows its results window.
  bool allFinished();

 private:
  void startScene(Device& device);

  std::vector<MatchSeat> seats_;
  LocalMatchOptions options_;
  std::unique_ptr<LocalRoomHub> hub_;
  std::vector<Device> devices_;
  std::unique_ptr<HeadlessDriver> driver_;
  double startedAt_ = 0.0;
};

}  // namespace quorvana
