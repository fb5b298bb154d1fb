#pragma once
// An HTTP client that sends nothing: it records every request and answers each with a
// configurable reply at the world's next frame. The stand-in for tests and for play without
// a wallet server.
#include <string>
#include <vector>

#include "platform/services/HttpClient.h"

namespace quorvana {

class World;

class RecordingHttpClient : public HttpClient {
 public:
  struct Request {
    std::string url;
    FormFields fields;
  };

  explicit RecordingHttpClient(World& world) : world_(world) {}

  void postForm(const std::string& url, const FormFields& fields,
                std::function<void(const HttpResponse&)> done) override;

  // The requests whose url ends with `path`, in order.
  std::vector<Request> requestsTo(const std::string& path) const;

  std::vector<Request> requests;
  HttpResponse reply{false, false, 200, {}, "[\"ok\"]"};

 private:
  World& world_;
};

}  // namespace quorvana
