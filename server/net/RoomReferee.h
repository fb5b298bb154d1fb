#pragma once
// The referee of a room on the network server (server/referee/MatchReferee.h), on the room's
// own loop: it sees the room's game events before they are relayed, keeps the turn clock with
// a timer of that loop, and closes a device that keeps sending refused events. A match is
// refereed on the node that holds its room, so several nodes need nothing shared for it.

#include <memory>
#include <string>
#include <vector>

#include "server/net/Metrics.h"
#include "server/net/RoomHost.h"

namespace quorvana::server::referee {
class MatchReferee;
}

namespace quorvana::server::net {

// Codes the referee reads: such an event never takes the relay's fast path in a refereed room.
bool refereesCode(int code);

// The finishing order the books pay by, as account ids, first place first: a computer seat
// keeps its place with an empty id (no account is paid for it), so a human second behind a
// computer is second, not first. Leavers have no place.
std::vector<std::string> placesOrder(const referee::MatchReferee& match);

// Runs on the host's loop. True when the referee took the event (it put its answers into
// `out`); false when the room relays it as usual. Makes the room's referee at a match start.
bool refereeEvent(const std::shared_ptr<RoomHost>& host, rooms::PeerId peer, int code, const rooms::EventContent& content,
                  rooms::Outbox& out);
// A member is leaving (before the room forgets it).
void refereeLeave(const std::shared_ptr<RoomHost>& host, rooms::PeerId peer, rooms::Outbox& out);
// A member's connection was lost (before the room forgets it): its seat in a running match is
// held for it (true), or the drop counts as a leave (false; so too while the server stops).
bool refereeDrop(const std::shared_ptr<RoomHost>& host, rooms::PeerId peer, rooms::Outbox& out);
// The room stays while its match holds a dropped player's seat, even with nobody in it.
bool refereeHoldsRoom(const RoomHost& host);
// Why `account` may not take a seat back in the room's match: the code and reason of the
// error, or an empty code when it may.
std::pair<std::string, std::string> refereeRejoinRefusal(const RoomHost& host, const std::string& account);
// `peer` joined again as the account of a held seat: it takes it back and is handed the match.
void refereeRejoined(const std::shared_ptr<RoomHost>& host, rooms::PeerId peer, rooms::Outbox& out);
// The room was emptied and removed with its match's books open: while the server stops the
// stakes go back, else the match is booked as it stands.
void refereeRoomGone(RoomHost& host, Metrics& metrics);
// The room's referee (null before its first game event), for the spectators. Loop only.
const referee::MatchReferee* refereeOf(const RoomHost& host);
// After `out` was delivered: closes devices past the refusal limit, lists the held seats, sets
// the turn clock and removes an empty room whose match ended.
void afterReferee(const std::shared_ptr<RoomHost>& host, Metrics& metrics);

}  // namespace quorvana::server::net
