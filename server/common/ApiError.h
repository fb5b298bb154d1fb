#pragma once
// The one way a backend or social endpoint refuses a call: thrown from anywhere below
// Backend::handle(), which turns it into {"error": code, "message": text} with the status and
// headers given here. Messages are shown to players, so they never contain a secret.

#include <string>
#include <utility>
#include <vector>

#include "server/common/HttpExchange.h"

namespace quorvana::server {

struct ApiError {
  int status = 400;
  std::string code;
  std::string message;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The response for a refused call.
HttpResponse errorResponse(const ApiError& error);

}  // namespace quorvana::server
