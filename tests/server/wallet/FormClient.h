/*
 * Encodes name and value pairs into one form body, posts it to a server on the loopback address
 * and returns the status with the collected body. The curl handle made in the constructor serves
 * the escaping and each post, so an object must not be shared between threads. A transport failure
 * is not thrown but shows as status 0.
 */
#pragma once
// A form-POST client for the wallet service's tests: one keep-alive curl handle per object (one
// per thread), fields percent-encoded in the given order.

#include <curl/curl.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvana::server::testing {

struct FormReply {
  long status = 0;  // 0: no reply (the server is gone)
  std::string body;
};

class FormClient {
 public:
  explicit FormClient(int port) : base_("http://127.0.0.1:" + std::to_string(port)), curl_(curl_easy_init()) {}
  // A copy would clean up the same handle twice.
  FormClient(const FormClient&) = delete;
  FormClient& operator=(const FormClient&) = delete;
  ~FormClient() { curl_easy_cleanup(curl_); }

  FormReply post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string form;
    for (const auto& [name, value] : fields) {
      if (!form.empty()) form += '&';
      form += escape(name) + "=" + escape(value);
    }
    FormReply reply;
    const std::string url = base_ + path;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    // curl keeps this pointer without copying the text, so form has to live until
    // curl_easy_perform returns.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 30L);
    // Keeps curl from using signals for timeouts, which is unsafe with several threads.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    if (curl_easy_perform(curl_) == CURLE_OK) curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
  }

 private:
  static std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    // curl may deliver a body in several pieces, hence append; returning less than was offered
    // would abort the transfer.
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  }
  std::string escape(const std::string& text) {
    char* escaped = curl_easy_escape(curl_, text.data(), static_cast<int>(text.size()));
    std::string out = escaped ? escaped : "";
    curl_free(escaped);
    return out;
  }

  std::string base_;
  CURL* curl_;
};

}  // namespace quorvana::server::testing
