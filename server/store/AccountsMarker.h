#pragma once
// The marker file a data folder gets with its first account (see openStore): while it exists,
// the server refuses a database that lost every account instead of starting empty.

#include <filesystem>

namespace quorvana::server {

// Writes the marker durably (fsync), owner-only. False when it could not be written.
bool writeAccountsMarker(const std::filesystem::path& file);

}  // namespace quorvana::server
