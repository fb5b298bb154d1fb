/*
 * Stores each posted form and answers through World::post, so a callback does not run inside
 * postForm.
 */
#include "platform/services/local/RecordingHttpClient.h"

#include "platform/core/World.h"

namespace quorvana {

void RecordingHttpClient::postForm(const std::string& url, const FormFields& fields,
                                   std::function<void(const HttpResponse&)> done) {
  requests.push_back({url, fields});
  if (!done) return;
  // The reply is copied now, so changing it afterwards affects later requests only.
  world_.post([done = std::move(done), response = reply] { done(response); });
}

std::vector<RecordingHttpClient::Request> RecordingHttpClient::requestsTo(const std::string& path) const {
  std::vector<Request> out;
  for (const auto& request : requests) {
    // The size test keeps the subtraction from wrapping when the url is shorter than the path.
    if (request.url.size() >= path.size() && request.url.compare(request.url.size() - path.size(), path.size(), path) == 0)
      out.push_back(request);
  }
  return out;
}

}  // namespace quorvana
