#pragma once
// The backend's endpoints of match records (docs/protocol.md, "Match records"), each with a session:
//   /backend/matches/list   {}         -> {matches: [...the last 50, newest first], faces: [6 counts]}
//                                         (each player with his account id and display name)
//   /backend/matches/record {id}       -> {id, record, names} (a match the caller played in;
//                                         names: the seats' display names, "" for a computer)
//   /backend/matches/share  {id}       -> {code}         (the same code on every call)
//   /backend/matches/shared {code}     -> {id, record, names} (for any account that has the code)
// Built into the backend (server/backend/CMakeLists.txt), like the store's endpoints.
#include <nlohmann/json.hpp>

#include "server/backend/BackendParts.h"
#include "server/records/MatchRecords.h"

namespace quorvana::server::records {

class RecordEndpoints {
 public:
  // `accounts` names the players (their display names).
  RecordEndpoints(MatchRecords* records, Store& accounts) : records_(records), accounts_(accounts) {}

  nlohmann::json list(const BackendCall& call);
  nlohmann::json record(const BackendCall& call);
  nlohmann::json share(const BackendCall& call);
  nlohmann::json shared(const BackendCall& call);

 private:
  MatchRecords& records() const;
  // The reply for an opened record (its seats' display names with it), or the error thrown.
  nlohmann::json opened(const OpenedRecord& opened, bool byCode);
  MatchRecords* records_;
  Store& accounts_;
};

}  // namespace quorvana::server::records
