#pragma once
// HTTP/1.1 requests run on the NetLoop, one connection per request, with a deadline. The reply
// is delivered to the given World at its next frame; none arrives after the transport is gone.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorvana {

class NetLoop;
class World;

struct HttpReply {
  bool transportError = false;  // no reply at all (refused, reset, timed out)
  int status = 0;
  std::string body;
  std::string error;            // what went wrong, for the log
  std::vector<std::pair<std::string, std::string>> headers;
  bool httpError() const { return !transportError && (status < 200 || status >= 300); }
};

struct HttpCall {
  std::string method = "GET";
  std::string url;  // "http://host:port/path?query", or https:// (TLS, certificate checked)
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string contentType;
  double timeoutSeconds = 15.0;
};

class HttpTransport {
 public:
  HttpTransport(NetLoop& loop, World& world);
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  void send(HttpCall call, std::function<void(const HttpReply&)> done);

 private:
  NetLoop& loop_;
  World& world_;
  std::shared_ptr<std::atomic<bool>> live_;
};

}  // namespace quorvana
