#pragma once
// Schema versions of a PostgreSQL database shared by several parts of the server (the store,
// the wallet), each with its own row in one version table. Migrations run under an advisory
// lock, so several servers starting at once on one database take turns.

#include <string>
#include <vector>

#include "server/store/PgConnection.h"

namespace quorvana::server::pg {

// The version `component` has in the database; 0 before its first migration.
int schemaVersion(Connection& connection, const std::string& component);

// Brings `component` to version steps.size(): steps[i] turns version i into i + 1 (one or more
// statements). A database of a newer version is refused. False and a reason on failure.
bool migrate(Connection& connection, const std::string& component, const std::vector<const char*>& steps,
             std::string& error);

}  // namespace quorvana::server::pg
