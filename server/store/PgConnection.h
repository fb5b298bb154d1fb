#pragma once
// A thin layer over libpq for the PostgreSQL store and the wallet: one connection with its
// prepared statements, query results, transactions at a chosen isolation, and the retry of a
// transaction PostgreSQL aborted to keep it serializable (or to break a deadlock).
//
// Values are only ever sent as parameters of prepared statements, never joined into SQL text.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/store/Store.h"

struct pg_conn;
struct pg_result;

namespace quorvana::server::pg {

// A failure reported by PostgreSQL, with its five-character SQLSTATE ("" for a lost connection).
class PgError : public StoreError {
 public:
  PgError(const std::string& message, std::string sqlState) : StoreError(message), sqlState_(std::move(sqlState)) {}
  const std::string& sqlState() const { return sqlState_; }
  // A serialization failure or a deadlock: the whole transaction may simply run again.
  bool retryable() const { return sqlState_ == "40001" || sqlState_ == "40P01"; }

 private:
  std::string sqlState_;
};

// One statement parameter as text (PostgreSQL converts it to the column's type).
struct Param {
  Param(const std::string& text) : value(text) {}  // NOLINT: parameters read best unwrapped
  Param(const char* text) : value(text) {}         // NOLINT
  Param(std::int64_t number) : value(std::to_string(number)) {}  // NOLINT
  Param(int number) : value(std::to_string(number)) {}           // NOLINT
  std::string value;
};

class Result {
 public:
  explicit Result(pg_result* result);
  Result(Result&& other) noexcept;
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ~Result();

  int rows() const;
  bool empty() const { return rows() == 0; }
  std::string text(int row, int column) const;
  std::int64_t integer(int row, int column) const;
  bool isNull(int row, int column) const;
  // Rows a command changed (UPDATE, DELETE, INSERT).
  std::int64_t affected() const;

 private:
  pg_result* result_;
};

class Connection {
 public:
  // Connects to `url` (never logged or reported unmasked). nullptr and a reason on failure.
  static std::unique_ptr<Connection> open(const std::string& url, std::string& error);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs `sql` (a literal of the caller: it is prepared once per connection and reused).
  Result query(const char* sql, const std::vector<Param>& params = {});
  // A statement without parameters or results (BEGIN, COMMIT, schema text).
  void command(const char* sql);
  // False once the connection to the server is lost; reconnect() tries again (query() and
  // command() do so on their own outside a transaction).
  bool healthy() const;
  bool reconnect();

 private:
  Connection(pg_conn* conn, std::string url);
  [[noreturn]] void fail(pg_result* result, const char* what);
  Result run(const char* sql, const std::vector<Param>& params);
  void runCommand(const char* sql);
  template <typename Run>
  auto reconnecting(Run run) -> decltype(run());

  pg_conn* conn_;
  std::string url_;
  std::map<const char*, std::string> prepared_;  // statement literal -> its prepared name
};

enum class Isolation { ReadCommitted, RepeatableRead, Serializable };

// BEGIN ... COMMIT; rolled back when left without commit() (an early return or an exception).
class Transaction {
 public:
  Transaction(Connection& connection, Isolation isolation, bool readOnly = false);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  Connection& connection_;
  bool done_ = false;
};

// Runs `attempt` until it does not end in a retryable abort (bounded; the last error is thrown).
template <typename Attempt>
auto retrying(Attempt&& attempt) -> decltype(attempt()) {
  constexpr int kAttempts = 30;
  for (int round = 1;; ++round) {
    try {
      return attempt();
    } catch (const PgError& e) {
      if (!e.retryable() || round == kAttempts) throw;
      // Spread the retries of colliding callers apart.
      const auto spread = static_cast<long>(std::hash<std::thread::id>{}(std::this_thread::get_id()) % 500);
      std::this_thread::sleep_for(std::chrono::microseconds(200L * round + spread));
    }
  }
}

}  // namespace quorvana::server::pg
