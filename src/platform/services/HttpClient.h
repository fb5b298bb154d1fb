#pragma once
// An HTTP client as the game sees it: form POSTs with ordered text fields. The reply (or the
// failure) arrives later, on the world's main thread, never inside the call.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quorvana {

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
  bool transportError = false;  // no connection, name resolution, reset...
  bool httpError = false;       // status 400 or above
  int status = 0;
  std::string error;            // the client's error text when one of the flags is set
  std::string body;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // POSTs `fields` in order as application/x-www-form-urlencoded (UTF-8) to `url`.
  virtual void postForm(const std::string& url, const FormFields& fields,
                        std::function<void(const HttpResponse&)> done) = 0;
};

}  // namespace quorvana
