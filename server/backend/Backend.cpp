/*
 * Maps each request path to an endpoint method and turns the result, or whatever was thrown, into
 * an HTTP response. A request enters through handle, which passes it to dispatch; there the path,
 * the method, the session and the body are checked in that order before the endpoint runs.
 * Endpoints report refusals by throwing ApiError, so the error answers are built in one place.
 * Routes marked needsSession receive the account id from a verified token, never from the body.
 */
#include "server/backend/Backend.h"

#include "server/backend/BackendLog.h"
#include "server/common/BearerToken.h"

namespace quorvana::server {

// The endpoint objects work on *parts_, and the routes hold plain pointers to those objects inside
// this Backend. Copying or moving it would leave the routes pointing at the old one. The store
// must be set, as it is dereferenced here.
Backend::Backend(std::unique_ptr<BackendParts> parts)
    : parts_(std::move(parts)),
      accounts_(*parts_),
      playerData_(*parts_),
      purchases_(*parts_),
      rewards_(*parts_),
      records_(parts_->matchRecords.get(), *parts_->store) {
  const auto open = [](auto* endpoints, auto method) {
    return Route{false, [endpoints, method](const BackendCall& call) { return (endpoints->*method)(call); }};
  };
  // Same as open, but dispatch then demands a valid session. An endpoint that uses call.accountId
  // belongs here; under open it would run with default claims instead of a real account.
  const auto session = [&](auto* endpoints, auto method) {
    Route route = open(endpoints, method);
    route.needsSession = true;
    return route;
  };
  // A new route whose endpoint hashes or verifies a password must also be added to hashesPassword,
  // which keeps its own list of paths.
  routes_ = {
      {"/backend/login/custom", open(&accounts_, &AccountEndpoints::loginCustom)},
      {"/backend/login/email", open(&accounts_, &AccountEndpoints::loginEmail)},
      {"/backend/login/social", open(&accounts_, &AccountEndpoints::loginSocial)},
      {"/backend/register", open(&accounts_, &AccountEndpoints::registerEmail)},
      {"/backend/recovery", open(&accounts_, &AccountEndpoints::sendRecovery)},
      {"/backend/recovery/reset", open(&accounts_, &AccountEndpoints::resetPassword)},
      {"/backend/login/device", open(&accounts_, &AccountEndpoints::loginDevice)},
      {"/backend/logout", session(&accounts_, &AccountEndpoints::logout)},
      {"/backend/password/change", session(&accounts_, &AccountEndpoints::changePassword)},
      {"/backend/devices/list", session(&accounts_, &AccountEndpoints::listDevices)},
      {"/backend/devices/revoke", session(&accounts_, &AccountEndpoints::revokeDevice)},
      {"/backend/link/social", session(&accounts_, &AccountEndpoints::linkSocial)},
      {"/backend/displayName", session(&playerData_, &PlayerDataEndpoints::setDisplayName)},
      {"/backend/userData/get", session(&playerData_, &PlayerDataEndpoints::getUserData)},
      {"/backend/userData/update", session(&playerData_, &PlayerDataEndpoints::updateUserData)},
      {"/backend/coins/add", session(&playerData_, &PlayerDataEndpoints::addCoins)},
      {"/backend/friends/list", session(&playerData_, &PlayerDataEndpoints::listFriends)},
      {"/backend/friends/add", session(&playerData_, &PlayerDataEndpoints::addFriend)},
      {"/backend/friends/remove", session(&playerData_, &PlayerDataEndpoints::removeFriend)},
      {"/backend/token", session(&playerData_, &PlayerDataEndpoints::serviceToken)},
      {"/backend/store/purchase", session(&purchases_, &PurchaseEndpoints::purchase)},
      {"/backend/store/redeem", session(&purchases_, &PurchaseEndpoints::redeem)},
      {"/backend/store/buyPack", session(&purchases_, &PurchaseEndpoints::buyPack)},
      {"/backend/wheel/spin", session(&rewards_, &RewardEndpoints::spinWheel)},
      {"/backend/rewards/video", session(&rewards_, &RewardEndpoints::videoReward)},
      {"/backend/rewards/share", session(&rewards_, &RewardEndpoints::shareReward)},
      {"/backend/rewards/link", session(&rewards_, &RewardEndpoints::linkBonus)},
      {"/backend/ads/standin/reward", session(&rewards_, &RewardEndpoints::standInVideoReward)},
      {"/backend/matches/list", session(&records_, &records::RecordEndpoints::list)},
      {"/backend/matches/record", session(&records_, &records::RecordEndpoints::record)},
      {"/backend/matches/share", session(&records_, &records::RecordEndpoints::share)},
      {"/backend/matches/shared", session(&records_, &records::RecordEndpoints::shared)},
  };
}

// Handlers are tried in order, so the general one stays last. For storage and internal failures
// the detail goes to the log and the client gets a fixed text. The logged path is cut to 100
// characters because the client chooses its length.
HttpResponse Backend::handle(const HttpRequest& request) {
  try {
    return dispatch(request);
  } catch (const ApiError& error) {
    return errorResponse(error);
  } catch (const StoreError& error) {
    backendError("storage failure on " + request.path.substr(0, 100) + ": " + error.what());
    return errorResponse({503, "storage_unavailable", "The server cannot reach its storage; try again later",
                          {{"Retry-After", "5"}}});
  } catch (const std::exception& error) {
    backendError("internal error on " + request.path.substr(0, 100) + ": " + error.what());
    return errorResponse({500, "internal", "The server failed on this call", {}});
  }
}

// Names the four routes whose endpoints call the password hasher. Requesting a recovery mail is
// not among them: it only digests the stored hash.
bool Backend::hashesPassword(const std::string& path) const {
  return path == "/backend/login/email" || path == "/backend/register" || path == "/backend/recovery/reset" ||
         path == "/backend/password/change";
}

void Backend::releaseIdleMemory() { parts_->generations.turn(); }

// An account that does not exist and a storage failure both give nullopt, so a caller cannot
// confirm a token in either case; only the log tells them apart.
std::optional<std::int64_t> Backend::tokenGeneration(const std::string& accountId) {
  try {
    return parts_->generations.current(accountId);
  } catch (const StoreError& error) {
    backendError(std::string("storage failure on a token check: ") + error.what());
    return std::nullopt;
  }
}

// Every refusal is the same 401, whatever was wrong with the token. A storage failure is not
// caught here: it reaches handle and becomes a 503, so a client does not take an outage for the
// end of its session.
TokenClaims Backend::sessionOf(const HttpRequest& request) {
  const auto token = bearerToken(request.authorization);
  const ApiError refused{401, "unauthorized", "A valid session is needed: log in first", {{"WWW-Authenticate", "Bearer"}}};
  if (token.empty()) throw refused;
  auto claims = parts_->tokens.claims("session", token);
  if (!claims) throw refused;
  // A token from an earlier database (same key, data wiped) names no account; one issued before
  // a logout or a password change names an old generation.
  const auto generation = parts_->generations.current(claims->accountId);
  if (!generation || *generation != claims->generation) throw refused;
  return *claims;
}

HttpResponse Backend::dispatch(const HttpRequest& request) {
  // Handled ahead of the route table and the POST check, so the social handler judges its own
  // methods and paths.
  if (request.path.starts_with("/social/")) {
    if (!parts_->social) throw ApiError{404, "not_found", "This server runs no social-network stand-in", {}};
    return parts_->social->handle(request);
  }
  const auto route = routes_.find(request.path);
  if (route == routes_.end()) {
    throw ApiError{404, "not_found", "There is no endpoint " + request.path.substr(0, 100), {}};
  }
  if (request.method != "POST") {
    throw ApiError{405, "method_not_allowed", "Use POST for " + request.path, {{"Allow", "POST"}}};
  }
  // The session comes before the body, so a caller without one learns nothing from the body's checks.
  TokenClaims session = route->second.needsSession ? sessionOf(request) : TokenClaims{};
  const auto body = JsonRequest::parse(request.body);
  return jsonResponse(route->second.run(BackendCall{request, body, std::move(session.accountId), session.generation}));
}

}  // namespace quorvana::server
