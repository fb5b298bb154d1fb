/*
 * Turns the callbacks of a RoomConnection and the subscriptions of a RoomService into one ordered
 * list of text lines that a test can search, count or filter. Constructing a RoomTrace registers
 * it with both sources and destroying it unregisters it, so service and connection must outlive
 * the trace. Nearly all notifications pass through one private append step, which also checks the
 * calling thread. Room list updates are kept apart, as the latest list and a counter, and add no
 * line.
 */
#pragma once
// Records every notification of one room client as a line of text ("joined", "event 50 "3;1"
// from 2"), so a test compares what a device saw, in order, with what it should have seen.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/RoomConnection.h"
#include "platform/services/RoomService.h"

namespace quorvana::testing {

// Text is quoted so that the string "3" and the number 3 give different lines; a value that is
// neither prints as none.
inline std::string describe(const RoomValue& value) {
  if (const auto* number = std::get_if<std::int32_t>(&value)) return std::to_string(*number);
  if (const auto* text = std::get_if<std::string>(&value)) return '"' + *text + '"';
  return "none";
}

inline const char* describe(RoomDisconnectCause cause) {
  switch (cause) {
    case RoomDisconnectCause::ClientDisconnect: return "ClientDisconnect";
    case RoomDisconnectCause::ConnectFailed: return "ConnectFailed";
    case RoomDisconnectCause::AuthenticationFailed: return "AuthenticationFailed";
    case RoomDisconnectCause::ConnectionLost: return "ConnectionLost";
  }
  // Reached only by a value outside the cases above; without a default label the compiler can
  // still warn about an unhandled enumerator.
  return "?";
}

class RoomTrace : public RoomConnectionListener {
 public:
  RoomTrace(RoomService& service, RoomConnection& connection) : service_(service), connection_(connection) {
    connection_.addListener(this);
    // The ids are kept because the destructor needs them to unsubscribe; the lambdas capture this
    // and must not outlive the trace.
    subscriptions_ = {
        service_.subscribeEvents([this](int code, const EventContent& content, int sender) {
          add("event " + std::to_string(code) + " " + describe(content) + " from " + std::to_string(sender));
        }),
        service_.subscribePlayerEntered([this](const RoomPlayer& p) { add("entered " + p.name); }),
        service_.subscribePlayerLeft([this](const RoomPlayer& p) { add("left " + p.name); }),
    };
  }
  ~RoomTrace() override {
    connection_.removeListener(this);
    for (int id : subscriptions_) service_.unsubscribe(id);
  }
  // Both sources hold this object's address, so a copy would be unregistered itself and yet
  // unsubscribe the original's ids when destroyed.
  RoomTrace(const RoomTrace&) = delete;
  RoomTrace& operator=(const RoomTrace&) = delete;

  void onConnectedToMaster() override { add("master"); }
  void onJoinedLobby() override { add("lobby"); }
  void onLeftLobby() override { add("leftLobby"); }
  void onRoomListUpdate(const std::vector<LobbyRoom>& rooms) override {
    // Replaces the previous list, which invalidates pointers obtained from listed().
    list = rooms;
    ++listUpdates;
  }
  void onCreatedRoom(const RoomState&) override { add("created"); }
  void onJoinedRoom(const RoomState& room) override {
    joined = room;
    add("joined");
  }
  void onLeftRoom() override { add("leftRoom"); }
  void onCreateRoomFailed(const RoomFailure& f) override { add("createFailed " + f.code); }
  void onJoinRoomFailed(const RoomFailure& f) override { add("joinFailed " + f.code); }
  void onJoinRandomFailed(const RoomFailure& f) override { add("randomFailed " + f.code); }
  void onMasterClientSwitched(const RoomPlayer& master) override { add("masterSwitched " + master.name); }
  void onRoomPropertiesChanged(const RoomState&) override { add("properties"); }
  void onDisconnected(const RoomDisconnect& cause) override { add(std::string("disconnected ") + describe(cause.cause)); }

  bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  std::size_t count(const std::string& line) const { return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line)); }
  // The lines that start with `prefix`, in order.
  std::vector<std::string> starting(const std::string& prefix) const {
    std::vector<std::string> out;
    // rfind with position 0 can match only at the start, so "event" inside a line does not count.
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  const LobbyRoom* listed(const std::string& name) const {
    for (const auto& r : list)
      if (r.name == name) return &r;
    return nullptr;
  }
  // Empties the lines only; list, listUpdates, joined and offMainThread keep their values.
  void clear() { lines.clear(); }

  std::vector<std::string> lines;
  std::vector<LobbyRoom> list;
  int listUpdates = 0;
  RoomState joined;
  bool offMainThread = false;  // a notification ran on another thread than the test's

 private:
  void add(std::string line) {
    // Once set, the flag stays set, so a test can check it once at the end.
    offMainThread = offMainThread || std::this_thread::get_id() != mainThread_;
    lines.push_back(std::move(line));
  }

  RoomService& service_;
  RoomConnection& connection_;
  std::vector<int> subscriptions_;
  // Taken on the constructing thread, and initialised before the constructor body registers any
  // callback.
  std::thread::id mainThread_ = std::this_thread::get_id();
};

}  // namespace quorvana::testing
