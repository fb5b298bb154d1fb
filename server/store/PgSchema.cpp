/*
 * Brings one component's tables up to the version this server knows inside a single transaction,
 * so a failing step leaves neither half-made tables nor a raised version number. migrate() takes
 * the lock, reads the stored version through schemaVersion(), runs the missing steps in order and
 * records the new version.
 */
#include "server/store/PgSchema.h"

namespace quorvana::server::pg {
namespace {

constexpr const char* kVersionTable =
    "CREATE TABLE IF NOT EXISTS quorvana_schema (component TEXT PRIMARY KEY, version INTEGER NOT NULL)";
// Any fixed number; every quorvana-server migrating this database takes the same lock.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7305212518)";

}  // namespace

int schemaVersion(Connection& connection, const std::string& component) {
  // to_regclass gives NULL for a missing table, where a plain SELECT would raise an error and
  // abort the caller's transaction.
  const Result exists = connection.query("SELECT to_regclass('quorvana_schema') IS NOT NULL");
  if (exists.text(0, 0) != "t") return 0;
  const Result found = connection.query("SELECT version FROM quorvana_schema WHERE component = $1", {component});
  return found.empty() ? 0 : static_cast<int>(found.integer(0, 0));
}

bool migrate(Connection& connection, const std::string& component, const std::vector<const char*>& steps,
             std::string& error) {
  try {
    Transaction transaction(connection, Isolation::ReadCommitted);
    connection.command(kMigrationLock);
    connection.command(kVersionTable);
    // Read only once the lock is held, so a server that waited sees the version its predecessor
    // committed.
    const int version = schemaVersion(connection, component);
    const int known = static_cast<int>(steps.size());
    if (version > known) {
      error = "the database was written by a newer quorvana-server (" + component + " schema " +
              std::to_string(version) + ", this one knows " + std::to_string(known) + ")";
      return false;
    }
    // From version 1 with two steps, only steps[1] runs.
    for (int step = version; step < known; ++step) connection.command(steps[static_cast<std::size_t>(step)]);
    if (version < known) {
      connection.query(
          "INSERT INTO quorvana_schema (component, version) VALUES ($1, $2) "
          "ON CONFLICT (component) DO UPDATE SET version = excluded.version",
          {component, known});
    }
    transaction.commit();
    return true;
  } catch (const StoreError& e) {
    error = std::string("cannot prepare the database: ") + e.what();
    return false;
  }
}

}  // namespace quorvana::server::pg
