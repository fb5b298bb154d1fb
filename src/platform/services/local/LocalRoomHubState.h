#pragma once
// What the hub and its clients share: the room logic and the clients by peer id. Private to
// the hub's implementation files.
#include <map>

#include "platform/services/local/LocalRoomHub.h"
#include "server/rooms/InMemoryLobby.h"
#include "server/rooms/RoomRegistry.h"

namespace quorvana {

struct LocalRoomHub::State {
  server::rooms::InMemoryLobby lobby;
  server::rooms::RoomRegistry registry{lobby};
  std::map<server::rooms::PeerId, LocalRoomClient*> clients;
  server::rooms::PeerId nextPeer = 1;

  // Hands each notice to the inbox of every recipient still connected.
  void dispatch(const server::rooms::Outbox& out);
};

}  // namespace quorvana
