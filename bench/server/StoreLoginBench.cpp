// store_login_bench: logins per second of the backend on SQLite and on PostgreSQL, called as
// the network layer calls it (BackendApi::handle), from 1 to 16 threads at once.
//
//   store_login_bench [--benchmark_filter=...]
//
// Login/first: a new device's guest login (makes the account: a write transaction);
// Login/returning: the login of one of 2000 existing devices (reads only). Both stores write
// durably: SQLite with synchronous=FULL, PostgreSQL with fsync on and synchronous commits, so
// the figures of first logins are bounded by the machine's fsync rate. PostgreSQL is a
// throwaway server on loopback (tests/support/PostgresServer.h), as the tests start it.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "server/backend/BackendApi.h"
#include "server/log/Log.h"
#include "support/PostgresServer.h"

namespace {

using namespace quorvana;

constexpr int kReturningDevices = 2000;

struct StoreUnderTest {
  std::filesystem::path dir;
  std::unique_ptr<testing::PostgresServer> database;
  std::unique_ptr<server::BackendApi> backend;
  std::atomic<long> nextDevice{0};
  ~StoreUnderTest() {
    backend.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

server::HttpResponse login(server::BackendApi& backend, const std::string& device, long n) {
  server::HttpRequest request;
  request.method = "POST";
  request.path = "/backend/login/custom";
  request.body = nlohmann::json{{"customId", device}, {"createAccount", true}}.dump();
  // Spread over many addresses, as many players are: the per-address limits are not measured.
  request.remoteAddress = "10." + std::to_string((n >> 16) & 255) + "." + std::to_string((n >> 8) & 255) + "." +
                          std::to_string(n & 255);
  return backend.handle(request);
}

// The backend on `postgres` (else SQLite), made once and kept for every run of the program.
StoreUnderTest& storeUnderTest(bool postgres) {
  static std::mutex mutex;
  static std::unique_ptr<StoreUnderTest> stores[2];
  std::lock_guard lock(mutex);
  auto& slot = stores[postgres ? 1 : 0];
  if (slot) return *slot;
  slot = std::make_unique<StoreUnderTest>();
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvana-login-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  slot->dir = pattern;
  server::BackendSettings settings;
  settings.dataDir = slot->dir;
  settings.tokenKey = std::string(32, 'k');
  settings.dbPoolSize = 16;
  std::string error;
  settings.dbUrl = "sqlite:";
  if (postgres) {
    slot->database = testing::PostgresServer::startNew(true, error);
    if (!slot->database) {
      std::fprintf(stderr, "store_login_bench: PostgreSQL: %s\n", error.c_str());
      std::exit(1);
    }
    settings.dbUrl = slot->database->createDatabase(error);
  }
  slot->backend = server::openBackend(settings, error);
  if (!slot->backend) {
    std::fprintf(stderr, "store_login_bench: %s\n", error.c_str());
    std::exit(1);
  }
  for (long i = 0; i < kReturningDevices; ++i) login(*slot->backend, "returning-" + std::to_string(i), i);
  return *slot;
}

void Login(benchmark::State& state) {
  const bool postgres = state.range(0) == 1;
  const bool returning = state.range(1) == 1;
  StoreUnderTest& store = storeUnderTest(postgres);
  long failures = 0;
  for (auto _ : state) {
    const long n = store.nextDevice.fetch_add(1);
    const std::string device =
        returning ? "returning-" + std::to_string(n % kReturningDevices) : "first-" + std::to_string(n);
    if (login(*store.backend, device, n).status != 200) ++failures;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["failed"] = benchmark::Counter(static_cast<double>(failures), benchmark::Counter::kIsRate);
  state.SetLabel(std::string(postgres ? "postgresql" : "sqlite") + (returning ? " returning" : " first"));
}

BENCHMARK(Login)
    ->ArgNames({"postgres", "returning"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ThreadRange(1, 16)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  quorvana::server::setLogLevel(quorvana::server::LogLevel::Warn);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
