/*
 * Builds the complete mail text, headers first and then the body with its line ends normalised.
 * Addresses and subject are copied in unchanged, so they must arrive without line breaks.
 */
#include "server/backend/Mailer.h"

#include <sodium.h>

#include <ctime>

namespace quorvana::server {

std::string formatMail(const MailMessage& message) {
  char date[64];
  const std::time_t now = std::time(nullptr);
  std::tm utc {};
  gmtime_r(&now, &utc);
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  unsigned char random[12];
  randombytes_buf(random, sizeof random);
  char hex[sizeof random * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, random, sizeof random);
  const auto at = message.from.find('@');
  const std::string domain = at == std::string::npos ? "localhost" : message.from.substr(at + 1);

  std::string text;
  text += "Date: " + std::string(date) + "\r\n";
  text += "From: " + message.from + "\r\n";
  text += "To: " + message.to + "\r\n";
  text += "Subject: " + message.subject + "\r\n";
  text += "Message-ID: <" + std::string(hex) + "@" + domain + ">\r\n";
  text += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
  // Dropping each CR and expanding each LF turns both "\n" and "\r\n" into one CRLF.
  for (const char c : message.body) {
    if (c == '\n') text += "\r\n";
    else if (c != '\r') text += c;
  }
  if (!text.ends_with("\r\n")) text += "\r\n";
  return text;
}

}  // namespace quorvana::server
