#pragma once
// The game's HttpClient on libcurl: form POSTs over http:// or https:// (certificates checked
// against the system's store). Transfers run on a thread of this client in one curl multi
// handle; each reply is handed to the World with World::post, so the game sees it on the main
// thread at its next frame, like every other network reply. None arrives after the client is gone.
#include <memory>

#include "platform/services/HttpClient.h"

namespace quorvana {

class World;

class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(World& world);
  ~CurlHttpClient() override;  // abandons transfers in flight; their replies are not delivered
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  // The body is name=value pairs in the given order, joined by '&', each name and value
  // percent-encoded from its UTF-8 bytes; the only headers are Host, Content-Type
  // (application/x-www-form-urlencoded) and Content-Length. A transfer has no overall time
  // limit and is not retried, but one that connects for 30 s, or stalls for 60 s without a
  // byte, ends as a transport error, as does a reply body over 1 MiB.
  void postForm(const std::string& url, const FormFields& fields,
                std::function<void(const HttpResponse&)> done) override;

  // The encoded body postForm sends for `fields`.
  static std::string encodeForm(const FormFields& fields);

 private:
  struct Engine;
  std::shared_ptr<Engine> engine_;
};

}  // namespace quorvana
