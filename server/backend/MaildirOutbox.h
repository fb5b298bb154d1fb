#pragma once
// Delivers mail into a Maildir folder: the message is written and synced under tmp/, then
// renamed into new/, so a reader never sees half a message.

#include <atomic>
#include <filesystem>

#include "server/backend/Mailer.h"

namespace quorvana::server {

class MaildirOutbox final : public Mailer {
 public:
  explicit MaildirOutbox(std::filesystem::path folder) : folder_(std::move(folder)) {}
  bool send(const MailMessage& message, std::string& error) override;

 private:
  std::filesystem::path folder_;
  std::atomic<unsigned> sequence_{0};
};

}  // namespace quorvana::server
