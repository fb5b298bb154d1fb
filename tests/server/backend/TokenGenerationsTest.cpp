// The cache of token generations gives back what the accounts that left used: an entry not
// read for two turns is gone (read from the store again), one read in between stays, and the
// turns of several loops going quiet at once count as one.

#include <gtest/gtest.h>

#include "server/backend/TokenGenerations.h"
#include "server/store/TempDir.h"
#include "support/StoreImplementations.h"

namespace quorvana::server::testing {
namespace {

using namespace std::chrono_literals;

TEST(TokenGenerations, AnEntryUnreadForTwoTurnsIsDroppedAndOneReadBetweenThemStays) {
  TempDir dir;
  auto store = openTestStore(storeFromEnvironment(), dir.path());
  ASSERT_TRUE(store);
  const auto kept = store->accountForCustomId("kept-device", true, "KEPT").accountId;
  const auto gone = store->accountForCustomId("gone-device", true, "GONE").accountId;
  ASSERT_TRUE(kept && gone);
  TokenGenerations generations(*store);
  const auto keptAt = generations.current(*kept), goneAt = generations.current(*gone);
  // Changed behind the cache's back: what it holds shows whether an entry is still there.
  store->revokeSessions(*kept, false);
  store->revokeSessions(*gone, false);
  const auto start = std::chrono::steady_clock::now() + 10s;
  generations.turn(start);
  generations.turn(start + 1s);  // another loop a moment later: no second turn
  EXPECT_EQ(generations.current(*kept), keptAt) << "one turn keeps every entry";
  generations.turn(start + 3s);
  EXPECT_EQ(generations.current(*kept), keptAt) << "read between the turns: still cached";
  EXPECT_EQ(generations.current(*gone), store->tokenGeneration(*gone)) << "unread for two turns: read again";
  EXPECT_NE(generations.current(*gone), goneAt);
}

}  // namespace
}  // namespace quorvana::server::testing
