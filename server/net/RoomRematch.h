#pragma once
// A rematch of a room's last refereed match, on the room's loop. Every human who played it
// answers 72 Rematch (the integer 1 for yes, 0 for no); each answer is told to every member by
// the server (sender 0, "account;1" or "account;0"), and a player of the match who leaves the
// room counts as a no. When all of them said yes, and all are still in the room, the first
// player moves on by one seat (the room's "fp", which only the server changes) and every member
// gets 73 RematchStart, "fp;seat;seat;..." (the seats in the match's order). The room's master
// then starts the match as any start; its stake is the room's, fixed since the room was made,
// and the room, closed since the first start, is theirs alone.
// Refused, to the sender only, with the match unchanged (62 "72;Code;reason"): an answer while
// no match has ended (NoMatchEnded), from a member who did not play it (NotInMatch), after a no
// (RematchOff) or once agreed (RematchAgreed), for a match of one human (TooFewPlayers), or
// that is not 1 or 0 (Malformed).

#include <set>
#include <string>

#include "server/rooms/Room.h"

namespace quorvana::server::referee {
class MatchReferee;
}

namespace quorvana::server::net {

inline constexpr int kRematch = 72;
inline constexpr int kRematchStart = 73;

class RematchVotes {
 public:
  // `peer`'s answer after `match`, the room's referee.
  void answer(rooms::Room& room, const referee::MatchReferee& match, rooms::PeerId peer,
              const rooms::EventContent& content, rooms::Outbox& out);
  // `peer` is leaving `room` (still a member): a player of the ended match says no.
  void left(rooms::Room& room, const referee::MatchReferee& match, rooms::PeerId peer, rooms::Outbox& out);

 private:
  // The votes belong to one ended match; a later one starts them afresh.
  void follow(const referee::MatchReferee& match);

  int match_ = 0;
  std::set<std::string> yes_;
  bool off_ = false;
  bool agreed_ = false;
};

}  // namespace quorvana::server::net
