#pragma once
// The backend behind BackendApi: routes /backend/... calls to their endpoints after checking
// the method, the body and (for every call but the logins, registration and recovery) the
// session token; hands /social/... to the social-network stand-in. Any refusal becomes a JSON
// error reply; a storage failure becomes 503 with one log line.

#include <functional>
#include <map>

#include "server/backend/AccountEndpoints.h"
#include "server/backend/BackendApi.h"
#include "server/backend/PlayerDataEndpoints.h"
#include "server/backend/RewardEndpoints.h"
#include "server/purchases/PurchaseEndpoints.h"
#include "server/records/RecordEndpoints.h"

namespace quorvana::server {

class Backend final : public BackendApi {
 public:
  explicit Backend(std::unique_ptr<BackendParts> parts);
  HttpResponse handle(const HttpRequest& request) override;
  void releaseIdleMemory() override;
  std::optional<std::int64_t> tokenGeneration(const std::string& accountId) override;
  bool hashesPassword(const std::string& path) const override;
  MatchBooks* matchBooks() override { return parts_->matchBooks.get(); }
  records::MatchRecords* matchRecords() override { return parts_->matchRecords.get(); }

 private:
  struct Route {
    bool needsSession;
    std::function<nlohmann::json(const BackendCall&)> run;
  };
  HttpResponse dispatch(const HttpRequest& request);
  TokenClaims sessionOf(const HttpRequest& request);

  std::unique_ptr<BackendParts> parts_;
  AccountEndpoints accounts_;
  PlayerDataEndpoints playerData_;
  PurchaseEndpoints purchases_;
  RewardEndpoints rewards_;
  records::RecordEndpoints records_;
  std::map<std::string, Route, std::less<>> routes_;
};

}  // namespace quorvana::server
