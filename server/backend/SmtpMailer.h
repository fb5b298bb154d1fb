#pragma once
// Sends mail over SMTP with libcurl: "smtp://host:port" (STARTTLS when offered) or
// "smtps://host:465"; credentials may ride in the url ("smtps://user:pass@host"), which is
// therefore never logged, and then TLS is required. curl_global_init must have run before the
// first send.

#include "server/backend/Mailer.h"

namespace quorvana::server {

class SmtpMailer final : public Mailer {
 public:
  explicit SmtpMailer(std::string url) : url_(std::move(url)) {}
  bool send(const MailMessage& message, std::string& error) override;

 private:
  std::string url_;
};

}  // namespace quorvana::server
