#pragma once
// The Store implementations every shared store test runs on, each reached through a url:
// SQLite in the test's data folder, and PostgreSQL on a throwaway server of the test program
// (one fresh database per data folder, so reopening a folder reopens its database).

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string_view>
#include <mutex>

#include "server/store/Store.h"
#include "support/PostgresServer.h"

namespace quorvana::server::testing {

struct StoreImplementation {
  const char* name;
  // The url of the folder's database; "" after a failure the test has been told about.
  std::string (*url)(const std::filesystem::path& dataDir);
};

// A failing test names the store it ran on.
inline void PrintTo(const StoreImplementation& implementation, std::ostream* out) { *out << implementation.name; }

inline std::string sqliteUrl(const std::filesystem::path&) { return "sqlite:"; }

inline std::string postgresUrl(const std::filesystem::path& dataDir) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::string> databases;
  std::string error;
  auto* server = quorvana::testing::PostgresServer::shared(error);
  if (!server) {
    ADD_FAILURE() << "this test needs PostgreSQL: " << error;
    return {};
  }
  std::lock_guard lock(mutex);
  auto& url = databases[dataDir];
  if (url.empty()) url = server->createDatabase(error);
  if (url.empty()) ADD_FAILURE() << "cannot create a PostgreSQL database: " << error;
  return url;
}

inline const StoreImplementation kStoreImplementations[] = {{"sqlite", &sqliteUrl}, {"postgresql", &postgresUrl}};

inline std::string storeName(const ::testing::TestParamInfo<StoreImplementation>& info) { return info.param.name; }

// The implementation the test program was asked for: $QUORVANA_TEST_STORE ("sqlite", the
// default, or "postgresql"), for tests that run whole on one store per run.
inline const StoreImplementation& storeFromEnvironment() {
  const char* name = std::getenv("QUORVANA_TEST_STORE");
  for (const auto& implementation : kStoreImplementations) {
    if (name && std::string_view(name) == implementation.name) return implementation;
  }
  if (name && *name && std::string_view(name) != "sqlite") {
    ADD_FAILURE() << "QUORVANA_TEST_STORE names no store: " << name;
  }
  return kStoreImplementations[0];
}

// The store of the folder on `implementation`; nullptr after a failure the test was told about.
inline std::unique_ptr<Store> openTestStore(const StoreImplementation& implementation,
                                            const std::filesystem::path& dataDir, StoreOptions options = {}) {
  const std::string url = implementation.url(dataDir);
  if (url.empty()) return nullptr;
  std::string error;
  options.allowNotDurable = true;  // the test databases run without fsync
  auto store = openStore(url, dataDir, error, options);
  EXPECT_TRUE(store) << error;
  return store;
}

}  // namespace quorvana::server::testing
