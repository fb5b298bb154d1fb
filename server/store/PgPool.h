#pragma once
// A fixed number of connections to one PostgreSQL database, shared by every thread of the
// server: a call takes one for its duration and waits while all are busy. A connection found
// broken (the database restarted) is reconnected when it is next taken.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "server/store/PgConnection.h"

namespace quorvana::server::pg {

class Pool {
 public:
  // Opens `size` connections to `url`; nullptr and a reason (password masked) on failure.
  static std::unique_ptr<Pool> open(const std::string& url, int size, std::string& error);

  // One connection for one call, returned on scope exit.
  class Lease {
   public:
    explicit Lease(Pool& pool);
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();
    Connection* operator->() { return connection_.get(); }
    Connection& operator*() { return *connection_; }

   private:
    Pool& pool_;
    std::unique_ptr<Connection> connection_;
  };

  int size() const { return size_; }

 private:
  Pool() = default;

  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int size_ = 0;
};

}  // namespace quorvana::server::pg
