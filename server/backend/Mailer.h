#pragma once
// Sends the backend's mail (account recovery). Implementations: MaildirOutbox (the default,
// a folder an operator or a local mail agent picks up) and SmtpMailer (libcurl).

#include <string>

namespace quorvana::server {

struct MailMessage {
  std::string from;     // a bare address
  std::string to;       // a bare address, already validated (no CR/LF)
  std::string subject;  // plain ASCII
  std::string body;     // UTF-8 text
};

class Mailer {
 public:
  virtual ~Mailer() = default;
  // True once the message is handed over; false and a reason (without secrets) otherwise.
  virtual bool send(const MailMessage& message, std::string& error) = 0;
};

// The message as RFC 5322 text with CRLF line ends, as both mailers hand it on.
std::string formatMail(const MailMessage& message);

}  // namespace quorvana::server
