#pragma once
// Two to four devices on one in-process room hub, each logged in as a guest and in the menu,
// stepped together on one virtual clock; helpers to matchmake and to read what each device
// seated.
#include <memory>
#include <string>
#include <vector>

#include "online/OnlineDevice.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/services/local/LocalRoomHub.h"
#include "state/Enums.h"

namespace quorvana::testing {

class RoomTable {
 public:
  explicit RoomTable(int devices);
  ~RoomTable();

  OnlineDevice& device(std::size_t i) { return *devices_[i]; }
  HeadlessDriver& driver() { return *driver_; }
  void run(double seconds) { driver_->run(seconds); }
  bool runUntil(const std::function<bool()>& done, double seconds) { return driver_->runUntil(done, seconds); }

  // What the menu and a table button do before a random game, then the random game.
  void matchmake(std::size_t i, MyGameType type, int stake = 100, MyGameMode mode = MyGameMode::Quick);
  // Runs until the device is in a room (bounded); false when it is not.
  bool waitInRoom(std::size_t i, double seconds = 10.0);
  bool inMatch(std::size_t i);
  // The player ids of the device's match in turn order; empty before the match is set up.
  std::vector<std::string> matchSeats(std::size_t i);
  const std::vector<std::string>& opponents(std::size_t i);
  std::string room(std::size_t i);

 private:
  std::shared_ptr<FakeAccounts> accounts_ = std::make_shared<FakeAccounts>();
  std::unique_ptr<LocalRoomHub> hub_ = std::make_unique<LocalRoomHub>();
  std::vector<std::unique_ptr<OnlineDevice>> devices_;
  std::unique_ptr<HeadlessDriver> driver_;
};

}  // namespace quorvana::testing
