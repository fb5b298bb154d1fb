#pragma once
// What the clients of qs_load send and how their deliveries are counted. A whole room lives on
// one client loop, so a sender and its receivers share state without locks or atomics.
//
// Every event carries its sender's sequence number first in its content ("<seq>;2;1;3"), so a
// receiver checks per-sender order and finds the send time. An event is done when every other
// member of the room received it; flat mode keeps at most `window` of a client's events not
// done (a closed loop), match mode sends one per interval whatever the server does (an open
// loop, capped so a stalled room cannot grow without bound).

#include <array>
#include <memory>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Histogram.h"
#include "RawWsClient.h"

namespace quorvana::bench {

enum class LoadMode { Match, Flat, Idle };

struct LoadSettings {
  LoadMode mode = LoadMode::Match;
  int batch = 1;  // events per message
  int window = 40;
  int intervalMs = 1000;
  bool game = false;      // the rooms play matches turn by turn (RefereedTraffic.h)
  bool refereed = false;  // ... refereed by the server
};

// Set by the main thread, read by every loop.
struct LoadControl {
  std::atomic<bool> sending{false};
  std::atomic<bool> measuring{false};  // latency and delivered counts taken only meanwhile
  std::atomic<bool> stopping{false};
};

struct LoadRoom;
struct RefereedGame;  // RefereedTraffic.cpp

struct LoadClient {
  RawWsClient ws;
  LoadRoom* room = nullptr;
  int actor = 0;
  int playerIndex = 0;
  // As a sender.
  std::uint64_t sent = 0;
  std::uint64_t done = 0;        // events every other member received (in order, as sent)
  std::uint64_t deliveries = 0;  // receipts of its events by the others
  std::uint64_t ringMask = 0;
  std::vector<std::int64_t> sendTimes;  // by sequence number & ringMask
  std::vector<std::uint8_t> receipts;   // receivers so far, by sequence number & ringMask
  int turnStep = 0;
  std::string name;  // the account, as the room knows it
  // As a receiver: the last sequence number seen from each actor.
  std::array<std::uint64_t, 17> lastFrom{};
  bool dirty = false;  // has frames queued for this loop pass
  bool gone = false;
};

struct LoadRoom {
  std::array<LoadClient*, 17> byActor{};
  int members = 0;
  std::shared_ptr<RefereedGame> game;  // --referee only
};

struct LoadFigures {
  Histogram latency;
  std::uint64_t delivered = 0;  // all deliveries, measured or not
  std::uint64_t orderErrors = 0;
  std::uint64_t badEvents = 0;  // an event this generator did not send
  std::uint64_t errors = 0;     // "error" objects from the server
  std::uint64_t disconnects = 0;
  std::uint64_t skippedTicks = 0;  // match: a tick not sent since the room had too many in flight
  std::uint64_t measuredDeliveries = 0;  // --game: deliveries while measuring (not all are timed)
  Histogram rollLatency;                 // --referee: from a roll request to the roll at the roller
  std::string firstError;
};

// One loop's working state: its figures and the clients with frames queued this pass.
struct LoopState {
  LoadFigures figures;
  std::vector<LoadClient*> dirty;
  void markDirty(LoadClient& client) {
    if (client.dirty) return;
    client.dirty = true;
    dirty.push_back(&client);
  }
};

class LoadTraffic {
 public:
  LoadTraffic(const LoadSettings& settings, const LoadControl& control) : settings_(settings), control_(control) {}

  const LoadSettings& settings() const { return settings_; }
  // Sizes a client's rings; once, before the loops start.
  void prepare(LoadClient& client) const;
  // Flat: the first window of events.
  void start(LoadClient& client, LoopState& state) const;
  // Match: the client's next turn event.
  void tick(LoadClient& client, LoopState& state) const;
  // A text message the server sent `receiver`: one or more lines, read at `now` (one clock
  // reading for everything a socket had: they arrived within the same moment).
  void onText(LoadClient& receiver, std::string_view text, std::int64_t now, LoopState& state) const;
  // Deliveries of the client's events still owed by the server.
  static std::uint64_t owed(const LoadClient& client);

 private:
  void onEvent(LoadClient& receiver, std::string_view line, std::int64_t now, LoopState& state) const;
  void fillWindow(LoadClient& client, LoopState& state) const;
  // Appends one event with `body` after the sequence number to `text`, stamping its send time.
  static void appendEvent(LoadClient& client, std::string& text, int code, std::string_view body, std::int64_t now);

  LoadSettings settings_;
  const LoadControl& control_;
};

std::int64_t nowNs();

}  // namespace quorvana::bench
