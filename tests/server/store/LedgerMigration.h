#pragma once
// The ledger migration seen from both stores: three accounts of the build before the ledger
// (coins 5000, -40 and a text that is no number), then, after the store's own downgrade and a
// reopening, each number's opening row and the one account the audit must name.

#include <gtest/gtest.h>

#include "server/store/Store.h"

namespace quorvana::server::testing {

inline void writeCoinsOfAnEarlierBuild(Store& store) {
  for (const char* id : {"A1", "A2", "A3"}) store.accountForCustomId(std::string("device-") + id, true, id);
  ASSERT_TRUE(store.updateUserData("A1", {{"Coins", "5000", DataPermission::Public, 0}}, 10));
  ASSERT_TRUE(store.updateUserData("A2", {{"Coins", "-40", DataPermission::Public, 0}}, 10));
  ASSERT_TRUE(store.updateUserData("A3", {{"Coins", "12abc", DataPermission::Public, 0}}, 10));
}

inline void expectOpeningRows(Store& store) {
  EXPECT_EQ(store.userData("A1", true, {"Coins"}).at(0).value, "5000");
  const auto rows = store.ledger("A2", "Coins");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].reason, "opening");
  EXPECT_EQ(rows[0].balanceAfter, -40);
  const auto differences = store.auditBooks("Coins", 10);
  ASSERT_EQ(differences.size(), 1u) << "only the coins that are no number have no opening row";
  EXPECT_EQ(differences[0].accountId, "A3");
}

}  // namespace quorvana::server::testing
