// The purchase service's ledger: unfinished purchases survive a restart per account, and a
// damaged file is reported and read as empty instead of stopping the store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/services/PurchaseLedger.h"

namespace quorvana {
namespace {

namespace fs = std::filesystem;

TEST(PurchaseLedger, UnfinishedPurchasesSurviveARestartAndADamagedFileReadsAsEmpty) {
  const fs::path file = fs::temp_directory_path() / ("quorvana-ledger-" + std::to_string(::getpid()) + ".json");
  fs::remove(file);
  {
    PurchaseLedger ledger(file);
    ledger.add("ann", {"pool_5000_coins", "t1", "r1"});
    ledger.add("ann", {"pool_5000_coins", "t1", "r1"});  // the same transaction once
    ledger.add("bob", {"pool_10000_coins", "t2", "r2"});
    ledger.add("ann", {"pool_75000_coins", "t3", "r3"});
    EXPECT_TRUE(ledger.remove("t3"));
    EXPECT_FALSE(ledger.remove("t3"));
  }
  {
    PurchaseLedger reopened(file);
    ASSERT_EQ(reopened.unfinished("ann").size(), 1u);
    EXPECT_EQ(reopened.unfinished("ann")[0].receipt, "r1");
    EXPECT_EQ(reopened.unfinished("bob").size(), 1u);
    EXPECT_TRUE(reopened.unfinished("carl").empty());
  }
  const struct {
    const char* text;
    std::size_t kept;
  } damaged[] = {
      {"{not json", 0},
      {"{\"a\":1}", 0},
      {"[{\"account\":\"ann\",\"transactionId\":\"t1\"}, 7, {\"account\":\"ann\",\"transactionId\":\"t9\",\"receipt\":\"r9\"}]", 1},
  };
  for (const auto& d : damaged) {
    std::ofstream(file, std::ios::trunc) << d.text;
    std::vector<std::string> lines;
    PurchaseLedger ledger(file, [&](std::string line) { lines.push_back(std::move(line)); });
    EXPECT_EQ(ledger.size(), d.kept) << d.text;
    EXPECT_FALSE(lines.empty()) << d.text;
  }
  fs::remove(file);
}

}  // namespace
}  // namespace quorvana
