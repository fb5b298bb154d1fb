#pragma once
// A refereed room with two to four devices that play as honest clients would (each keeps its
// own copy of the position in the rules core and acts only on what reached it), joined by a
// network that delays, batches and holds messages: every message to a device and to the
// server takes its own delay (order kept per link), and a device's inbox can be held for a
// while and handed over at once. Virtual time; the referee's clock runs on it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "rules/MatchMachine.h"
#include "fairdice/DiceLedger.h"
#include "server/referee/MatchReferee.h"
#include "server/rooms/Room.h"

namespace quorvana::server::referee::test {

struct Received {
  int code = 0;
  rooms::EventContent content;
  int sender = 0;
};

struct Device {
  std::string name;
  rooms::PeerId peer = 0;
  int seat = -1;
  // Its copy of the match, in the rules core as the game's devices hold it.
  rules::MatchMachine match{rules::MatchSetup{}};
  const rules::BoardState& board() const { return match.state(); }
  std::vector<bool> bot;
  fairdice::DiceLedger dice;    // what a device checks its dice with
  std::string verdict;          // the results window's dice line, once the seed came
  std::vector<Received> seen;   // every event that reached it
  std::vector<std::string> refusals;  // codes of the refusals it got
  bool over = false;
  int resyncs = 0;
  bool silent = false;          // takes no turns (the clock must pass them)
  bool gone = false;            // its connection was lost: nothing reaches it, it sends nothing
  std::vector<std::string> presence;  // each seat's state as the server last told ("here", ...)
  bool serverTurn = false;      // the server plays this device's turn (AUTO)
  bool computerPlays = false;   // the computer plays this device's seat
  int autoTurnsSeen = 0;        // AUTO marks of any seat that reached it
  int resumes = 0;              // matches it was handed back (Resume)
  // A modified client: called when its own roll arrived, before it makes its honest move.
  std::function<void(Device&, int value, const std::vector<int>& movable)> onOwnRoll;
};

// An event as it reached the server, in arrival order (a trace a benchmark can replay).
struct ServerEvent {
  rooms::PeerId peer = 0;
  int code = 0;
  rooms::EventContent content;
};

class RefereeTable {
 public:
  // `humans` devices named A, B, ... plus `bots` computer seats; the first device is master.
  RefereeTable(int humans, int bots, const std::string& variant, std::uint32_t netSeed);

  // Starts the match: the master's start event, then every device's ready event with its
  // client seed (`badSeed` devices send garbage).
  void start(const std::vector<int>& badSeed = {});
  // Runs the network and the clock until the match is over or `limitMs` virtual ms passed.
  void run(double limitMs = 3.6e6);
  // Steps until `until` holds (or the limit passes).
  void runUntil(const std::function<bool()>& until, double limitMs = 3.6e6);

  // A device sends an event as a modified client would (it does not change its own copy).
  void send(int device, int code, rooms::EventContent content);
  // Holds everything for `device` for `ms`, then hands it over in one go.
  void hold(int device, double ms);
  // The device's connection is lost (no leave): what was on its way to and from it is lost too.
  void drop(int device);
  // The device's player leaves the room (a leave, not a drop).
  void leave(int device);
  // The dropped device comes back into its seat; the referee's refusal when it may not.
  MatchReferee::RejoinRefusal rejoin(int device);

  Device& device(int i) { return devices_[static_cast<std::size_t>(i)]; }
  int devices() const { return static_cast<int>(devices_.size()); }
  MatchReferee& referee() { return referee_; }
  rooms::Room& room() { return room_; }
  const std::vector<std::string>& logLines() const { return log_; }
  const std::vector<ServerEvent>& serverTrace() const { return trace_; }
  double now() const { return now_; }

 private:
  struct Message {
    double due;
    std::uint64_t order;
    int to;  // device index, or -1 for the server
    int from;
    rooms::RoomNotice notice;  // to a device
    int code = 0;              // to the server
    rooms::EventContent content;
  };

  void deliver(rooms::Outbox& out);
  void toServer(int from, int code, rooms::EventContent content, double afterMs = 0);
  void atServer(const Message& message);
  void atDevice(int index, const rooms::RoomNotice& notice);
  void onEvent(Device& d, int code, const rooms::EventContent& content, int sender);
  void afterRoll(Device& d, int seat, int value);
  void afterMove(Device& d, int seat);
  // The hand-over of `from`'s turn reached the device.
  void passTurn(Device& d, int from);
  void turnBegins(Device& d, double afterMs = 0);
  void playerLeft(Device& d, const std::string& name);
  // A drop or a leave of `device`: what was on its way to and from it is lost.
  void disconnect(int device, bool leaves);
  // The match as the referee handed it back: the device takes it up where it stands.
  void resume(Device& d, const std::string& text);
  // A device's own step is its to send (not the server's to play).
  bool plays(const Device& d, int seat) const;
  static constexpr double kStartReachedMs = 2000;   // past the slowest message
  static constexpr double kReadinessWaitMs = 4000;
  void endMyTurn(Device& d);
  bool isMaster(const Device& d) const;
  double delay();
  Clock::time_point clock() const;

  rooms::RoomLimits limits_;
  rooms::Room room_;
  std::vector<std::string> log_;
  std::vector<ServerEvent> trace_;
  MatchReferee referee_;
  std::vector<Device> devices_;
  std::vector<std::string> seatNames_;
  std::vector<std::string> sortedNames_;  // the turn order
  std::vector<Message> queue_;
  std::map<int, double> lastDue_;      // per link: keeps each link's order
  std::map<int, double> heldUntil_;
  std::uint64_t order_ = 0;
  double now_ = 0;
  std::string clientSeed();
  std::mt19937 random_;
  std::string variant_;
  Clock::time_point epoch_ = Clock::time_point{};
};

}  // namespace quorvana::server::referee::test
