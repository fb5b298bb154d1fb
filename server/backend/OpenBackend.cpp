#include "server/backend/BackendApi.h"

namespace quorvana::server {
namespace {

// Placeholder until the store and the endpoints land: answers every call with 503.
class UnavailableBackend final : public BackendApi {
 public:
  HttpResponse handle(const HttpRequest&) override {
    return {503, R"({"error":"unavailable","message":"the backend is not built yet"})", "application/json", {}};
  }
};

}  // namespace

std::unique_ptr<BackendApi> openBackend(const BackendSettings&, std::string&) {
  return std::make_unique<UnavailableBackend>();
}

}  // namespace quorvana::server
