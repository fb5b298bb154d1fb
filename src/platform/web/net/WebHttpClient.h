#pragma once
// The game's HttpClient in the browser (the wallet's form POSTs) on the page's fetch. A wallet
// on another origin must allow this page's origin (CORS); a refused call is a transport error.
#include <memory>

#include "platform/net/HttpTransport.h"
#include "platform/services/HttpClient.h"

namespace quorvana {

class WebHttpClient final : public HttpClient {
 public:
  WebHttpClient(NetLoop& loop, World& world) : transport_(loop, world) {}
  void postForm(const std::string& url, const FormFields& fields, std::function<void(const HttpResponse&)> done) override;

 private:
  HttpTransport transport_;
};

}  // namespace quorvana
