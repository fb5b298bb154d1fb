#pragma once
// Who is online with which status. Behind an interface so that several chat servers can
// later share it; implementations are thread-safe. Watching (who is told about whom) stays
// with the chat hub of each server, which knows its own connections.

#include <string>

namespace quorvana::server::chat {

// Status values: 0 is offline (also for users never seen); 2 is online as the game uses it;
// clients may publish other values from 0 to 255.
inline constexpr int kOffline = 0;
inline constexpr int kMaxStatus = 255;

class Presence {
 public:
  virtual ~Presence() = default;
  virtual void setStatus(const std::string& user, int status) = 0;
  virtual int status(const std::string& user) const = 0;
  // The user has no connection left: offline, and forgotten.
  virtual void clear(const std::string& user) = 0;
};

}  // namespace quorvana::server::chat
