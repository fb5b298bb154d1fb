#include "server/store/PgConnection.h"

#include <libpq-fe.h>

#include <charconv>

#include "server/store/DbUrl.h"

namespace quorvana::server::pg {
namespace {

std::string firstLine(const char* text) {
  std::string line = text ? text : "";
  const auto end = line.find('\n');
  return end == std::string::npos ? line : line.substr(0, end);
}

// Every session writes durably whatever the server's default, and says who it is.
constexpr const char* kSessionSetup =
    "SET synchronous_commit = on; SET application_name = 'quorvana-server'; SET client_min_messages = warning";

}  // namespace

// --- results -------------------------------------------------------------------------------

Result::Result(pg_result* result) : result_(result) {}
Result::Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
Result::~Result() {
  if (result_) PQclear(result_);
}
int Result::rows() const { return PQntuples(result_); }
std::string Result::text(int row, int column) const {
  return std::string(PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column)));
}
std::int64_t Result::integer(int row, int column) const {
  const char* text = PQgetvalue(result_, row, column);
  const char* end = text + PQgetlength(result_, row, column);
  std::int64_t value = 0;
  std::from_chars(text, end, value);
  return value;
}
bool Result::isNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
std::int64_t Result::affected() const {
  const char* text = PQcmdTuples(result_);
  std::int64_t value = 0;
  std::from_chars(text, text + std::char_traits<char>::length(text), value);
  return value;
}

// --- connection ----------------------------------------------------------------------------

std::unique_ptr<Connection> Connection::open(const std::string& url, std::string& error) {
  pg_conn* conn = PQconnectdb(url.c_str());
  if (!conn) {
    error = "cannot connect to " + maskedDbUrl(url) + ": out of memory";
    return nullptr;
  }
  if (PQstatus(conn) != CONNECTION_OK) {
    error = withoutDbPassword("cannot connect to " + maskedDbUrl(url) + ": " + firstLine(PQerrorMessage(conn)), url);
    PQfinish(conn);
    return nullptr;
  }
  std::unique_ptr<Connection> connection(new Connection(conn, url));
  try {
    connection->command(kSessionSetup);
  } catch (const StoreError& e) {
    error = std::string("cannot set up the session: ") + e.what();
    return nullptr;
  }
  return connection;
}

Connection::Connection(pg_conn* conn, std::string url) : conn_(conn), url_(std::move(url)) {}
Connection::~Connection() { PQfinish(conn_); }

bool Connection::healthy() const { return PQstatus(conn_) == CONNECTION_OK; }

bool Connection::reconnect() {
  PQreset(conn_);
  prepared_.clear();  // a new session knows no statement
  if (!healthy()) return false;
  try {
    runCommand(kSessionSetup);
  } catch (const StoreError&) {
    return false;
  }
  return true;
}

void Connection::fail(pg_result* result, const char* what) {
  const char* field = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  const std::string state = field ? field : "";  // copied: the field lives in the result
  std::string message = firstLine(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
  if (message.empty()) message = firstLine(PQerrorMessage(conn_));
  if (result) PQclear(result);
  throw PgError(withoutDbPassword(std::string("postgresql: ") + what + ": " + message, url_), state);
}

Result Connection::run(const char* sql, const std::vector<Param>& params) {
  auto found = prepared_.find(sql);
  if (found == prepared_.end()) {
    const std::string name = "q" + std::to_string(prepared_.size());
    pg_result* prepared = PQprepare(conn_, name.c_str(), sql, 0, nullptr);
    if (!prepared || PQresultStatus(prepared) != PGRES_COMMAND_OK) fail(prepared, "prepare");
    PQclear(prepared);
    found = prepared_.emplace(sql, name).first;
  }
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  values.reserve(params.size());
  for (const auto& param : params) {
    // libpq sends text parameters up to their first NUL: refuse rather than store a cut value.
    if (param.value.find('\0') != std::string::npos) {
      throw PgError("postgresql: text holding a NUL character cannot be stored", "22021");
    }
    values.push_back(param.value.c_str());
    lengths.push_back(static_cast<int>(param.value.size()));
    formats.push_back(0);
  }
  pg_result* result = PQexecPrepared(conn_, found->second.c_str(), static_cast<int>(params.size()), values.data(),
                                     lengths.data(), formats.data(), 0);
  const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(result, "query");
  return Result(result);
}

void Connection::runCommand(const char* sql) {
  pg_result* result = PQexec(conn_, sql);
  const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(result, "command");
  PQclear(result);
}

// A connection the server dropped while it sat idle (the database restarted) is found out by the
// next statement. Outside a transaction that statement is sent once more on a new connection: it
// either never reached the server, or it was a BEGIN or a read. Inside one it fails, and the
// caller's transaction with it.
template <typename Run>
auto Connection::reconnecting(Run run) -> decltype(run()) {
  const bool outsideTransaction = PQtransactionStatus(conn_) == PQTRANS_IDLE;
  try {
    return run();
  } catch (const PgError&) {
    if (!outsideTransaction || healthy() || !reconnect()) throw;
    return run();
  }
}

Result Connection::query(const char* sql, const std::vector<Param>& params) {
  return reconnecting([&] { return run(sql, params); });
}

void Connection::command(const char* sql) {
  reconnecting([&] { runCommand(sql); });
}

// --- transactions --------------------------------------------------------------------------

Transaction::Transaction(Connection& connection, Isolation isolation, bool readOnly) : connection_(connection) {
  static constexpr const char* kBegin[2][3] = {
      {"BEGIN ISOLATION LEVEL READ COMMITTED", "BEGIN ISOLATION LEVEL REPEATABLE READ",
       "BEGIN ISOLATION LEVEL SERIALIZABLE"},
      {"BEGIN ISOLATION LEVEL READ COMMITTED READ ONLY", "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY",
       "BEGIN ISOLATION LEVEL SERIALIZABLE READ ONLY"}};
  connection_.command(kBegin[readOnly ? 1 : 0][static_cast<int>(isolation)]);
}

Transaction::~Transaction() {
  if (done_) return;
  try {
    if (connection_.healthy()) connection_.command("ROLLBACK");
  } catch (const StoreError&) {
    // The connection is broken; the server rolls the transaction back on its own.
  }
}

void Transaction::commit() {
  done_ = true;  // a failed COMMIT has ended the transaction too
  connection_.command("COMMIT");
}

}  // namespace quorvana::server::pg
