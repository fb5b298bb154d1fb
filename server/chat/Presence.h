#pragma once
// Who is online with which status. Behind an interface so that several chat servers can
// share it; implementations are thread-safe. Watching (who is told about whom) stays
// with the chat hub of each server, which knows its own connections.

#include <functional>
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
  // The user has no connection left on this server: offline, and forgotten, unless another
  // server sharing the presence still holds one of his (then his status stays).
  virtual void clear(const std::string& user) = 0;

  // Status changes made through other servers sharing this presence (none for a presence of
  // one process): `listener` gets each user and his new status, on a thread of the presence.
  using RemoteListener = std::function<void(const std::string& user, int status)>;
  virtual void onRemoteChange(RemoteListener listener) { (void)listener; }
};

}  // namespace quorvana::server::chat
