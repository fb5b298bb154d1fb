/*
 * Encodes the form fields into the body of a POST, sends it through the transport, and copies the
 * HttpReply into the HttpResponse that the game's callback takes.
 */
#include "platform/web/net/WebHttpClient.h"

#include <cctype>

namespace quorvana {
namespace {

// application/x-www-form-urlencoded: each byte but the unreserved ones as %XX.
std::string formEncoded(const FormFields& fields) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const auto& [name, value] : fields) {
    // Each field adds at least its '=', so out is empty only before the first one.
    if (!out.empty()) out += '&';
    for (const std::string* part : {&name, &value}) {
      // The unsigned type keeps isalnum defined for bytes above 127 and c >> 4 within 0 to 15; a
      // space (32) becomes %20.
      for (unsigned char c : *part) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
          out += static_cast<char>(c);
        } else {
          out += '%';
          out += hex[c >> 4];
          out += hex[c & 15];
        }
      }
      if (part == &name) out += '=';
    }
  }
  return out;
}

}  // namespace

void WebHttpClient::postForm(const std::string& url, const FormFields& fields, std::function<void(const HttpResponse&)> done) {
  HttpCall call;
  call.method = "POST";
  call.url = url;
  call.body = formEncoded(fields);
  call.contentType = "application/x-www-form-urlencoded";
  call.timeoutSeconds = 60.0;
  transport_.send(std::move(call), [done = std::move(done)](const HttpReply& reply) {
    HttpResponse response;
    response.transportError = reply.transportError;
    response.status = reply.status;
    // Without a reply only transportError is set, so the two flags are never both true.
    response.httpError = !reply.transportError && reply.status >= 400;
    response.error = reply.error;
    response.body = reply.body;
    if (done) done(response);
  });
}

}  // namespace quorvana
