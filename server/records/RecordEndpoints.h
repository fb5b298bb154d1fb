#pragma once
// The backend's endpoints of match records (docs/protocol.md, "Match records"), each with a session:
//   /backend/matches/list   {}         -> {matches: [...the last 50, newest first], faces: [6 counts]}
//                                         (each player with his account id and display name)
//   /backend/matches/record {id}       -> {id, record}   (a match the caller played in)
//   /backend/matches/share  {id}       -> {code}         (the same code on every call)
//   /backend/matches/shared {code}     -> {id, record}   (for any account that has the code)
// Built into the backend (server/backend/CMakeLists.txt), like the store's endpoints.
#include <nlohmann/json.hpp>

#include "server/backend/BackendParts.h"
#include "server/records/MatchRecords.h"

namespace quorvana::server::records {

class RecordEndpoints {
 public:
  // `accounts` names the players in a list (their display names).
  RecordEndpoints(MatchRecords* records, Store& accounts) : records_(records), accounts_(accounts) {}

  nlohmann::json list(const BackendCall& call);
  nlohmann::json record(const BackendCall& call);
  nlohmann::json share(const BackendCall& call);
  nlohmann::json shared(const BackendCall& call);

 private:
  MatchRecords& records() const;
  MatchRecords* records_;
  Store& accounts_;
};

}  // namespace quorvana::server::records
