#pragma once
// The spectator's side of watching a friend's match (docs/protocol.md, "Spectators"): asks the
// room service to watch the player, and feeds the replay viewer from what comes back: the
// set-up, the steps (already a delay old, so the view is that far behind the table), the chat
// as a line over the board, the end, or the refusal said in words. The spectator only looks:
// nothing here raises an event.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/services/RoomConnection.h"

namespace quorvana {

class ReplayViewer;
class RoomService;

class MatchWatcher : public Cloneable<MatchWatcher>, public RoomConnectionListener {
 public:
  std::string account;  // the player whose match is watched
  Ref<ReplayViewer> viewer;

  void Start() override;
  void OnDestroy() override;
  void onWatch(const std::string& type, const std::string& message) override;

 private:
  // The room service may go before the world does (a device's services are let go first).
  std::weak_ptr<RoomService> rooms_;
};

}  // namespace quorvana
