/*
 * Answers the players' requests for match lists, replays and share codes as JSON. Requests go to
 * the match records, whose outcomes are turned here into a reply or an ApiError. Accounts are
 * replaced by display names on the way out, through a cache that lives for one reply. Opening by
 * id and opening by code differ only in how the record is found and how an unknown one is
 * reported.
 */
#include "server/records/RecordEndpoints.h"

#include <functional>
#include <map>

#include "replay/ReplayCodec.h"
#include "server/backend/BackendLog.h"

namespace quorvana::server::records {
namespace {

using nlohmann::json;
using Outcome = OpenedRecord::Outcome;

json seatJson(const StoredSeat& seat, const std::string& displayName) {
  return {{"name", seat.name}, {"displayName", displayName}, {"computer", seat.computer}, {"place", seat.place}, {"prize", seat.prize}};
}

// The entry is seen from `account`: its own place and prize stand at the top, and remain 0 if no
// human seat is its own. All seats, its own included, are listed under players.
json matchJson(const StoredMatch& match, const std::string& account, const std::function<std::string(const StoredSeat&)>& nameOf) {
  json players = json::array();
  json entry = {{"id", match.id}, {"endedAt", match.endedAt}, {"variant", match.variant}, {"stake", match.stake},
                {"place", 0}, {"prize", 0}};
  for (const auto& seat : match.seats) {
    if (!seat.computer && seat.account == account) {
      entry["place"] = seat.place;
      entry["prize"] = seat.prize;
    }
    players.push_back(seatJson(seat, nameOf(seat)));
  }
  entry["players"] = std::move(players);
  return entry;
}

// The answer for an opened record, or the error a player is shown.
json openedJson(const OpenedRecord& opened, bool byCode) {
  switch (opened.outcome) {
    // The replay writer gives text; parsing it nests the record as an object in the reply instead
    // of a quoted string.
    case Outcome::Found: return {{"id", opened.id}, {"record", json::parse(replay::writeReplayJson(*opened.record))}};
    case Outcome::Unknown:
      if (byCode) throw ApiError{404, "share_code_unknown", "No replay has this share code", {}};
      throw ApiError{404, "match_unknown", "There is no match " + std::to_string(opened.id), {}};
    case Outcome::NotYours: throw ApiError{403, "match_not_yours", "You did not play in match " + std::to_string(opened.id), {}};
    case Outcome::Damaged:
      // The decoder's reason goes to the log alone; the player is told just that the record is
      // damaged.
      backendLog("match record " + std::to_string(opened.id) + " is damaged: " + opened.why);
      throw ApiError{500, "record_damaged", "The record of match " + std::to_string(opened.id) + " is damaged", {}};
  }
  // Reached only by a value outside the enumeration, as each case above returns or throws.
  throw ApiError{500, "record_damaged", "The record cannot be read", {}};
}

// The display names of accounts, each looked up once a call; an account gone keeps its id.
class DisplayNames {
 public:
  explicit DisplayNames(Store& accounts) : accounts_(accounts) {}
  const std::string& of(const std::string& accountId) {
    // One map operation both looks up and reserves the place, so the store is asked only when the
    // id is new. The reference returned stays valid as names are added, because std::map does not
    // move its elements.
    auto [it, added] = names_.try_emplace(accountId);
    if (added) {
      const auto account = accounts_.account(accountId);
      it->second = account ? account->displayName : accountId;
    }
    return it->second;
  }

 private:
  Store& accounts_;
  std::map<std::string, std::string> names_;
};

}  // namespace

// Every endpoint reaches the records through here, so a server without them answers 404 instead of
// using a null pointer.
MatchRecords& RecordEndpoints::records() const {
  if (!records_) throw ApiError{404, "records_unavailable", "This server keeps no match records", {}};
  return *records_;
}

json RecordEndpoints::list(const BackendCall& call) {
  json matches = json::array();
  // One cache for the whole list: an opponent met in all 50 matches is looked up once.
  DisplayNames names(accounts_);
  const auto nameOf = [&](const StoredSeat& seat) -> std::string { return seat.computer ? seat.name : names.of(seat.account); };
  for (const auto& match : records().recent(call.accountId)) matches.push_back(matchJson(match, call.accountId, nameOf));
  const FaceCounts faces = records().faces(call.accountId);
  return {{"matches", std::move(matches)}, {"faces", faces}};
}

json RecordEndpoints::opened(const OpenedRecord& opened, bool byCode) {
  // Must come first: it throws unless the outcome is Found, and only then is `opened.record` there
  // to be read below.
  json reply = openedJson(opened, byCode);
  // The viewer shows the players by their display names (a computer seat by none).
  DisplayNames names(accounts_);
  json shown = json::array();
  // In a replay a human seat's name is used as the account id for the lookup. Computer seats add
  // an empty string, so names and seats keep the same positions.
  for (const auto& seat : opened.record->seats) shown.push_back(seat.computer ? std::string() : names.of(seat.name));
  reply["names"] = std::move(shown);
  return reply;
}

json RecordEndpoints::record(const BackendCall& call) {
  return opened(records().openOwn(call.accountId, call.body.integer("id", 1, INT64_MAX)), false);
}

json RecordEndpoints::share(const BackendCall& call) {
  const std::int64_t id = call.body.integer("id", 1, INT64_MAX);
  std::string code;
  const Outcome outcome = records().share(call.accountId, id, code);
  // Called for its throw alone: share leaves Unknown or NotYours here, and both end in an
  // ApiError, so no reply with an empty code goes out for them.
  if (outcome != Outcome::Found) openedJson(OpenedRecord{outcome, id, std::nullopt, {}}, false);
  return {{"code", code}};
}

json RecordEndpoints::shared(const BackendCall& call) {
  // The limit of 64 only bounds the input; the exact form is checked when the code is opened, so a
  // mistyped code is answered like an unknown one.
  return opened(records().openShared(call.body.string("code", 64)), true);
}

}  // namespace quorvana::server::records
