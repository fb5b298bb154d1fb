#include "server/backend/SmtpMailer.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>

namespace quorvana::server {
namespace {

struct Upload {
  std::string text;
  std::size_t sent = 0;
};

std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const std::size_t chunk = std::min(size * count, upload->text.size() - upload->sent);
  std::memcpy(buffer, upload->text.data() + upload->sent, chunk);
  upload->sent += chunk;
  return chunk;
}

}  // namespace

bool SmtpMailer::send(const MailMessage& message, std::string& error) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    error = "cannot start an SMTP transfer";
    return false;
  }
  Upload upload{formatMail(message)};
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + message.to + ">").c_str());
  const std::string from = "<" + message.from + ">";
  char curlError[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl.get(), CURLOPT_URL, url_.c_str());
  // With credentials in the url TLS is required, so a password never crosses the network in
  // clear; a bare local relay may go without.
  const bool hasCredentials = url_.find('@') != std::string::npos;
  curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, static_cast<long>(hasCredentials ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, &readUpload);
  curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, curlError);
  const CURLcode rc = curl_easy_perform(curl.get());
  curl_slist_free_all(recipients);
  if (rc != CURLE_OK) {
    // curl's own text names the host and the failure, never the url's credentials.
    error = std::string("SMTP delivery failed: ") + (curlError[0] ? curlError : curl_easy_strerror(rc));
    return false;
  }
  return true;
}

}  // namespace quorvana::server
