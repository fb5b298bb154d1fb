/*
 * Gives each device its own peer number and passes what the room logic sends to the inboxes of the
 * clients it names. Hub and clients share one State through a shared_ptr, so the room logic lives
 * on while a client still holds it.
 */
#include "platform/services/local/LocalRoomHub.h"

#include "platform/services/local/LocalRoomClient.h"
#include "platform/services/local/LocalRoomHubState.h"

namespace quorvana {

void LocalRoomHub::State::dispatch(const server::rooms::Outbox& out) {
  for (const auto& delivery : out) {
    for (server::rooms::PeerId recipient : delivery.recipients) {
      auto it = clients.find(recipient);
      if (it != clients.end()) it->second->enqueue(delivery.notice);
    }
  }
}

LocalRoomHub::LocalRoomHub() : state_(std::make_shared<State>()) {}

LocalRoomHub::~LocalRoomHub() = default;

std::shared_ptr<LocalRoomClient> LocalRoomHub::client(World& world) {
  return std::make_shared<LocalRoomClient>(state_, world, state_->nextPeer++);
}

std::shared_ptr<LocalRoomClient> LocalRoomHub::connect(World& world, const std::string& playerName,
                                                       const std::string& appVersion) {
  auto device = client(world);
  device->connect({appVersion, playerName, playerName, "in-process"});
  // The connection state is already settled when connect returns, so a refusal shows here without
  // waiting for a frame.
  if (device->connectionState() != RoomConnectionState::AtMaster) return nullptr;
  return device;
}

std::size_t LocalRoomHub::roomCount() const { return state_->registry.roomCount(); }

}  // namespace quorvana
