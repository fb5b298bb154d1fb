/*
 * Lends open connections to callers one at a time: a Lease takes one out of idle_ under mutex_, or
 * sleeps on returned_ until another Lease gives one back, and returns its own on destruction.
 * open() makes all of them up front or fails.
 */
#include "server/store/PgPool.h"

namespace quorvana::server::pg {

std::unique_ptr<Pool> Pool::open(const std::string& url, int size, std::string& error) {
  std::unique_ptr<Pool> pool(new Pool());
  for (int i = 0; i < size; ++i) {
    auto connection = Connection::open(url, error);
    if (!connection) return nullptr;
    pool->idle_.push_back(std::move(connection));
  }
  pool->size_ = size;
  return pool;
}

Pool::Lease::Lease(Pool& pool) : pool_(pool) {
  {
    std::unique_lock lock(pool_.mutex_);
    pool_.returned_.wait(lock, [&] { return !pool_.idle_.empty(); });
    connection_ = std::move(pool_.idle_.back());
    pool_.idle_.pop_back();
  }
  if (!connection_->healthy() && !connection_->reconnect()) {
    // Back into the pool for a later try; this call fails.
    std::unique_ptr<Connection> broken = std::move(connection_);
    {
      // A constructor that throws gets no destructor call, so the connection must go back here or
      // the pool would shrink by one.
      std::lock_guard lock(pool_.mutex_);
      pool_.idle_.push_back(std::move(broken));
    }
    pool_.returned_.notify_one();
    throw PgError("postgresql: the connection to the database is lost", "");
  }
}

Pool::Lease::~Lease() {
  if (!connection_) return;
  {
    std::lock_guard lock(pool_.mutex_);
    pool_.idle_.push_back(std::move(connection_));
  }
  pool_.returned_.notify_one();
}

}  // namespace quorvana::server::pg
