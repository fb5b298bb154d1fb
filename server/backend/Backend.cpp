#include "server/backend/Backend.h"

#include "server/backend/BackendLog.h"
#include "server/backend/BearerToken.h"

namespace quorvana::server {

Backend::Backend(std::unique_ptr<BackendParts> parts)
    : parts_(std::move(parts)),
      accounts_(*parts_),
      playerData_(*parts_),
      social_(parts_->social, [store = parts_->store.get()](const std::string& socialUserId) {
        return store->accountForSocialUser(socialUserId, false, "").accountId.has_value();
      }) {
  const auto open = [](auto* endpoints, auto method) {
    return Route{false, [endpoints, method](const BackendCall& call) { return (endpoints->*method)(call); }};
  };
  const auto session = [&](auto* endpoints, auto method) {
    Route route = open(endpoints, method);
    route.needsSession = true;
    return route;
  };
  routes_ = {
      {"/backend/login/custom", open(&accounts_, &AccountEndpoints::loginCustom)},
      {"/backend/login/email", open(&accounts_, &AccountEndpoints::loginEmail)},
      {"/backend/login/social", open(&accounts_, &AccountEndpoints::loginSocial)},
      {"/backend/register", open(&accounts_, &AccountEndpoints::registerEmail)},
      {"/backend/recovery", open(&accounts_, &AccountEndpoints::sendRecovery)},
      {"/backend/recovery/reset", open(&accounts_, &AccountEndpoints::resetPassword)},
      {"/backend/link/social", session(&accounts_, &AccountEndpoints::linkSocial)},
      {"/backend/displayName", session(&playerData_, &PlayerDataEndpoints::setDisplayName)},
      {"/backend/userData/get", session(&playerData_, &PlayerDataEndpoints::getUserData)},
      {"/backend/userData/update", session(&playerData_, &PlayerDataEndpoints::updateUserData)},
      {"/backend/coins/add", session(&playerData_, &PlayerDataEndpoints::addCoins)},
      {"/backend/friends/list", session(&playerData_, &PlayerDataEndpoints::listFriends)},
      {"/backend/friends/add", session(&playerData_, &PlayerDataEndpoints::addFriend)},
      {"/backend/friends/remove", session(&playerData_, &PlayerDataEndpoints::removeFriend)},
      {"/backend/token", session(&playerData_, &PlayerDataEndpoints::serviceToken)},
  };
}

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

std::string Backend::sessionAccount(const HttpRequest& request) {
  const auto token = bearerToken(request.authorization);
  const ApiError refused{401, "unauthorized", "A valid session is needed: log in first", {{"WWW-Authenticate", "Bearer"}}};
  if (token.empty()) throw refused;
  auto accountId = parts_->tokens.verify("session", token);
  // A token from an earlier database (same key, data wiped) names no account.
  if (!accountId || !parts_->store->account(*accountId)) throw refused;
  return *accountId;
}

HttpResponse Backend::dispatch(const HttpRequest& request) {
  if (request.path.starts_with("/social/")) return social_.handle(request);
  const auto route = routes_.find(request.path);
  if (route == routes_.end()) {
    throw ApiError{404, "not_found", "There is no endpoint " + request.path.substr(0, 100), {}};
  }
  if (request.method != "POST") {
    throw ApiError{405, "method_not_allowed", "Use POST for " + request.path, {{"Allow", "POST"}}};
  }
  // The session comes before the body, so a caller without one learns nothing from the body's checks.
  std::string accountId = route->second.needsSession ? sessionAccount(request) : std::string();
  const auto body = JsonRequest::parse(request.body);
  return jsonResponse(route->second.run(BackendCall{request, body, std::move(accountId)}));
}

}  // namespace quorvana::server
