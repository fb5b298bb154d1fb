/*
 * Collects the yes and no answers of the people who played a room's last match and, once all have
 * agreed, moves the first seat on and announces the new start. Both entry points give up unless a
 * match has ended, then call follow, which drops the votes of an earlier match. Refusals, votes
 * and the start all go into the caller's outbox, in the order they arise. A no or an agreement
 * stands until a match with another number is followed.
 */
#include "server/net/RoomRematch.h"

#include <algorithm>

#include "server/net/Log.h"
#include "server/referee/MatchReferee.h"
#include "server/referee/RefereeCodes.h"

namespace quorvana::server::net {
namespace {

using rooms::Delivery;
using rooms::EventRaised;

// Computer seats are left out because they cannot answer: the number of votes needed is the size
// of this list, not the number of seats.
std::vector<std::string> humansOf(const referee::MatchReferee& match) {
  std::vector<std::string> humans;
  for (const auto& name : match.seatNames())
    if (!referee::MatchReferee::computerSeat(name)) humans.push_back(name);
  return humans;
}

bool inRoom(const rooms::Room& room, const std::string& name) {
  const auto peers = room.allPeers();
  return std::any_of(peers.begin(), peers.end(), [&](rooms::PeerId peer) { return room.nameOf(peer) == name; });
}

void refuse(rooms::PeerId peer, const char* code, const char* reason, rooms::Outbox& out) {
  out.push_back(Delivery{{peer}, EventRaised{referee::kRefused, std::to_string(kRematch) + ";" + code + ";" + reason,
                                             referee::kRefereeActor}});
}

}  // namespace

void RematchVotes::follow(const referee::MatchReferee& match) {
  if (match_ == match.matchNumber()) return;
  match_ = match.matchNumber();
  yes_.clear();
  off_ = agreed_ = false;
}

void RematchVotes::answer(rooms::Room& room, const referee::MatchReferee& match, rooms::PeerId peer,
                          const rooms::EventContent& content, rooms::Outbox& out) {
  if (match.matchNumber() == 0 || match.running())
    return refuse(peer, "NoMatchEnded", "no match of this room has ended to play again", out);
  follow(match);
  const std::string& name = room.nameOf(peer);
  const auto humans = humansOf(match);
  if (std::find(humans.begin(), humans.end(), name) == humans.end())
    return refuse(peer, "NotInMatch", "only the players of the match that ended answer its rematch", out);
  const auto* yes = std::get_if<std::int32_t>(&content);
  if (!yes || (*yes != 0 && *yes != 1)) return refuse(peer, "Malformed", "a rematch answer is 1 (yes) or 0 (no)", out);
  if (humans.size() < 2) return refuse(peer, "TooFewPlayers", "a rematch needs two players of the match", out);
  if (agreed_) return refuse(peer, "RematchAgreed", "the rematch is agreed already", out);
  // Presence is checked again at each answer, since yes_ keeps account names and would still hold
  // someone who has gone.
  if (off_ || !std::all_of(humans.begin(), humans.end(), [&](const std::string& h) { return inRoom(room, h); }))
    return refuse(peer, "RematchOff", "a player of the match declined the rematch or left", out);
  if (*yes == 0)
    off_ = true;
  else
    yes_.insert(name);
  out.push_back(Delivery{room.allPeers(), EventRaised{kRematch, name + (*yes ? ";1" : ";0"), referee::kRefereeActor}});
  // The set holds a name once, so a repeated yes is told to everyone again but counts once. With
  // two humans the first yes gives 1 < 2 and returns here.
  if (off_ || yes_.size() < humans.size()) return;

  agreed_ = true;
  const auto seats = match.seatNames();
  const std::int32_t first = room.intProperty("fp", 0);
  // Counts every seat, computers too. With four seats, first 3 gives (3 + 1) % 4 = 0; a negative
  // first is taken as 0 and gives 1.
  const std::int32_t next = (std::max<std::int32_t>(first, 0) + 1) % static_cast<std::int32_t>(seats.size());
  room.setServiceProperties({{"fp", next}}, out);
  std::string text = std::to_string(next);
  for (const auto& seat : seats) text += ";" + seat;
  out.push_back(Delivery{room.allPeers(), EventRaised{kRematchStart, text, referee::kRefereeActor}});
  logLine(LogLevel::Info, "rematch_agreed",
          {{"room", room.name()}, {"after_match", std::to_string(match_)}, {"first", std::to_string(next)}});
}

void RematchVotes::left(rooms::Room& room, const referee::MatchReferee& match, rooms::PeerId peer, rooms::Outbox& out) {
  if (match.matchNumber() == 0 || match.running()) return;
  follow(match);
  const std::string& name = room.nameOf(peer);
  const auto humans = humansOf(match);
  // Once agreed or off, a leaver changes nothing here, so a second no is not announced.
  if (agreed_ || off_ || std::find(humans.begin(), humans.end(), name) == humans.end()) return;
  off_ = true;
  std::vector<rooms::PeerId> others;
  for (rooms::PeerId member : room.allPeers())
    if (member != peer) others.push_back(member);
  if (!others.empty()) out.push_back(Delivery{std::move(others), EventRaised{kRematch, name + ";0", referee::kRefereeActor}});
}

}  // namespace quorvana::server::net
