/*
 * Delivers a mail by writing it as a file in the Maildir layout. The text is written and synced
 * under tmp, then renamed into new, so a reader of new never meets a half-written message.
 * Failures return false with a reason in error.
 */
#include "server/backend/MaildirOutbox.h"

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace quorvana::server {

bool MaildirOutbox::send(const MailMessage& message, std::string& error) {
  std::error_code ec;
  for (const char* sub : {"tmp", "new", "cur"}) {
    std::filesystem::create_directories(folder_ / sub, ec);
    if (ec) {
      error = "cannot create the outbox folder " + (folder_ / sub).string() + ": " + ec.message();
      return false;
    }
  }
  // The outbox holds recovery codes: owner-only.
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);

  // The array's remaining bytes are zero and the last is never offered, so a cut host name still
  // ends.
  char host[256] = "localhost";
  ::gethostname(host, sizeof host - 1);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // Process id and sequence number keep names apart within the same microsecond.
  const std::string name = std::to_string(micros / 1000000) + ".M" + std::to_string(micros % 1000000) + "P" +
                           std::to_string(::getpid()) + "Q" + std::to_string(++sequence_) + "." + host;
  const auto tmp = folder_ / "tmp" / name;
  const std::string text = formatMail(message);
  // O_EXCL fails on an existing name instead of overwriting that message.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot create " + tmp.string();
    return false;
  }
  // A short write counts as failure, and the sync comes before the rename publishes the file.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || std::rename(tmp.c_str(), (folder_ / "new" / name).c_str()) != 0) {
    ::unlink(tmp.c_str());
    error = "cannot write the message into " + folder_.string();
    return false;
  }
  return true;
}

}  // namespace quorvana::server
