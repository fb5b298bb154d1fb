// Throughput of the reference wallet's bookings on an SQLite file with synchronous=FULL: every
// transfer, stake and balance read is one transaction that must reach the disk before it is
// acknowledged, so these figures are bounded by the machine's fsync rate.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "server/wallet/WalletStore.h"

namespace {

using quorvana::server::wallet::WalletStore;

struct Bench {
  std::filesystem::path dir;
  std::unique_ptr<WalletStore> store;
  Bench() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvana-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    std::string error;
    store = WalletStore::open("sqlite:", dir, error);
    if (!store) std::abort();
    for (const char* mobile : {"0123456789", "0987654321"}) {
      const auto id = store->createPlayer({std::string(mobile) + "@example.com", "p", mobile, "hash", ""});
      store->requestDeposit(*id, 1'000'000'000, "w", "Bank", "T");
    }
    for (const auto& request : store->requests(true)) store->approve(request.id);
  }
  ~Bench() {
    store.reset();
    std::filesystem::remove_all(dir);
  }
};

void TransferBothWays(benchmark::State& state) {
  Bench bench;
  std::int64_t i = 0;
  for (auto _ : state) {
    const bool fromFirst = (i++ % 2) == 0;
    benchmark::DoNotOptimize(bench.store->transfer(fromFirst ? 1 : 2, fromFirst ? "0987654321" : "0123456789", 1));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TransferBothWays)->Unit(benchmark::kMicrosecond)->UseRealTime();

void StakeDebit(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) benchmark::DoNotOptimize(bench.store->debit(1, 1, "stake", "mode 2"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(StakeDebit)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BalanceRead(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) benchmark::DoNotOptimize(bench.store->player(1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BalanceRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
