#pragma once
// The marker file a data folder gets with its first account (see openStore): while it exists,
// the server refuses a database that lost every account instead of starting empty.

#include <atomic>
#include <filesystem>

namespace quorvana::server {

// The marker of one store. Thread-safe.
class AccountsMarker {
 public:
  // Before the store is shared; an empty `file` keeps no marker.
  void setFile(std::filesystem::path file) { file_ = std::move(file); }
  // Called after a transaction that made an account: the folder holds accounts from now on.
  // The marker is written once, durably (fsync) and owner-only; a failed write is tried again
  // with the next account.
  void accountMade();

 private:
  std::filesystem::path file_;
  std::atomic<bool> written_{false};
};

}  // namespace quorvana::server
