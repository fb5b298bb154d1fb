#pragma once
// The referee of a room on the network server (server/referee/MatchReferee.h), on the room's
// own loop: it sees the room's game events before they are relayed, keeps the turn clock with
// a timer of that loop, and closes a device that keeps sending refused events. A match is
// refereed on the node that holds its room, so several nodes need nothing shared for it.

#include <memory>

#include "server/net/Metrics.h"
#include "server/net/RoomHost.h"

namespace quorvana::server::referee {
class MatchReferee;
}

namespace quorvana::server::net {

// Codes the referee reads: such an event never takes the relay's fast path in a refereed room.
bool refereesCode(int code);

// Runs on the host's loop. True when the referee took the event (it put its answers into
// `out`); false when the room relays it as usual. Makes the room's referee at a match start.
bool refereeEvent(const std::shared_ptr<RoomHost>& host, rooms::PeerId peer, int code, const rooms::EventContent& content,
                  rooms::Outbox& out);
// A member is leaving (before the room forgets it).
void refereeLeave(const std::shared_ptr<RoomHost>& host, rooms::PeerId peer, rooms::Outbox& out);
// The room was emptied and removed with its match's books open: while the server stops the
// stakes go back, else the match is booked as it stands.
void refereeRoomGone(RoomHost& host, Metrics& metrics);
// The room's referee (null before its first game event), for the spectators. Loop only.
const referee::MatchReferee* refereeOf(const RoomHost& host);
// After `out` was delivered: closes devices past the refusal limit and sets the turn clock.
void afterReferee(const std::shared_ptr<RoomHost>& host, Metrics& metrics);

}  // namespace quorvana::server::net
