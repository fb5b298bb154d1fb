#pragma once
// One HTTP call as the backend and the social-network stand-in see it: the request the net
// layer read and the response it writes back. No Beast, no JSON library here.

#include <string>
#include <utility>
#include <vector>

namespace quorvana::server {

struct HttpRequest {
  std::string method;          // "GET", "POST", ...
  std::string path;            // e.g. "/backend/login/custom" (no query)
  std::string query;           // text after '?', may be empty
  std::string body;            // at most 256 KiB; the net layer refuses bigger with 413
  std::string authorization;   // value of the Authorization header, may be empty
  std::string remoteAddress;   // peer IP text, for per-address throttling
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;  // e.g. {"Retry-After","30"}
};

}  // namespace quorvana::server
