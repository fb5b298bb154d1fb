// The behaviour every Store implementation must show. The suite is parameterised over the
// implementations (kStoreImplementations: SQLite and PostgreSQL).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/StoreImplementations.h"
#include "server/store/TempDir.h"

namespace quorvana::server {
namespace {

using testing::openTestStore;
using testing::StoreImplementation;
using testing::TempDir;

class StoreTest : public ::testing::TestWithParam<StoreImplementation> {
 protected:
  void SetUp() override {
    store_ = openTestStore(GetParam(), dir_.path());
    ASSERT_TRUE(store_);
  }

  // A fresh account made through a custom id.
  std::string makeAccount(const std::string& id) {
    return store_->accountForCustomId("device-" + id, true, id).accountId.value();
  }

  TempDir dir_;
  std::unique_ptr<Store> store_;
};

TEST_P(StoreTest, ACustomIdMapsToOneAccountCreatedOnlyOnRequest) {
  EXPECT_FALSE(store_->accountForCustomId("device-1", false, "A1").accountId);
  const auto first = store_->accountForCustomId("device-1", true, "A1");
  EXPECT_EQ(first.accountId, "A1");
  EXPECT_TRUE(first.created);
  const auto second = store_->accountForCustomId("device-1", true, "A2");
  EXPECT_EQ(second.accountId, "A1");
  EXPECT_FALSE(second.created);
  EXPECT_FALSE(store_->account("A2"));
  const auto record = store_->account("A1");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->displayName, "A1") << "a new account's display name is its id";
}

TEST_P(StoreTest, RacingFirstLoginsOfOneCustomIdMakeOneAccount) {
  std::vector<std::thread> threads;
  std::atomic<int> created{0};
  std::vector<std::string> ids(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      const auto lookup = store_->accountForCustomId("same-device", true, "ACC" + std::to_string(i));
      ids[i] = lookup.accountId.value_or("");
      if (lookup.created) ++created;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(created.load(), 1);
  for (const auto& id : ids) EXPECT_EQ(id, ids.front());
}

TEST_P(StoreTest, EmailCredentialsAreUniqueAndThePasswordHashIsReplacedOnlyFromItsExpectedValue) {
  EXPECT_TRUE(store_->createEmailAccount("E1", "ann@example.org", "hash-1"));
  EXPECT_FALSE(store_->createEmailAccount("E2", "ann@example.org", "hash-2"));
  EXPECT_FALSE(store_->account("E2")) << "a refused registration leaves no account behind";
  const auto credential = store_->emailCredential("ann@example.org");
  ASSERT_TRUE(credential);
  EXPECT_EQ(credential->accountId, "E1");
  EXPECT_EQ(credential->passwordHash, "hash-1");
  EXPECT_FALSE(store_->emailCredential("bob@example.org"));

  EXPECT_FALSE(store_->replacePasswordHash("E1", "stale", "hash-3"));
  EXPECT_TRUE(store_->replacePasswordHash("E1", "hash-1", "hash-3"));
  EXPECT_FALSE(store_->replacePasswordHash("E1", "hash-1", "hash-4")) << "a second use of the same expectation fails";
  EXPECT_EQ(store_->passwordHashOf("E1"), "hash-3");
  EXPECT_FALSE(store_->passwordHashOf("nobody"));
}

TEST_P(StoreTest, ASocialUserIsLinkedToOneAccountAndTakenOverOnlyByForce) {
  const auto viaLogin = store_->accountForSocialUser("fb-7", true, "S1");
  EXPECT_TRUE(viaLogin.created);
  const std::string guest = makeAccount("G1");

  EXPECT_EQ(store_->linkSocialUser("fb-7", guest, false), LinkOutcome::TakenByOther);
  EXPECT_EQ(store_->socialUserOf("S1"), "fb-7");
  EXPECT_EQ(store_->linkSocialUser("fb-7", guest, true), LinkOutcome::Linked);
  EXPECT_EQ(store_->linkSocialUser("fb-7", guest, true), LinkOutcome::AlreadyLinked);
  EXPECT_EQ(store_->accountForSocialUser("fb-7", false, "").accountId, guest);
  EXPECT_FALSE(store_->socialUserOf("S1"));

  // Linking another social user replaces the account's earlier one.
  EXPECT_EQ(store_->linkSocialUser("fb-8", guest, false), LinkOutcome::Linked);
  EXPECT_FALSE(store_->accountForSocialUser("fb-7", false, "").accountId);
  EXPECT_EQ(store_->accountsOfSocialUsers({"fb-7", "fb-8", "fb-9"}), std::vector<std::string>{guest});
  EXPECT_EQ(store_->linkSocialUser("fb-9", "nobody", true), LinkOutcome::NoAccount);
}

TEST_P(StoreTest, RacingLinksOfOneSocialUserLeaveItWithExactlyOneAccount) {
  constexpr int kThreads = 8;
  std::vector<std::string> accounts;
  for (int i = 0; i < kThreads; ++i) accounts.push_back(makeAccount("L" + std::to_string(i)));
  std::atomic<int> linked{0}, taken{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      const auto outcome = store_->linkSocialUser("fb-race", accounts[i], false);
      if (outcome == LinkOutcome::Linked) ++linked;
      if (outcome == LinkOutcome::TakenByOther) ++taken;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(linked.load(), 1);
  EXPECT_EQ(taken.load(), kThreads - 1);
  const auto owner = store_->accountForSocialUser("fb-race", false, "").accountId;
  ASSERT_TRUE(owner);
  int holders = 0;
  for (const auto& account : accounts) holders += store_->socialUserOf(account) == "fb-race";
  EXPECT_EQ(holders, 1);
}

TEST_P(StoreTest, UserDataKeepsPermissionsAndFiltersByKey) {
  const std::string id = makeAccount("U1");
  ASSERT_TRUE(store_->updateUserData(id,
                                     {{"Coins", "5000", DataPermission::Public, 0},
                                      {"Secret", "x", DataPermission::Private, 0},
                                      {"AvatarIndex", "0", DataPermission::Public, 0}},
                                     100));
  ASSERT_TRUE(store_->updateUserData(id, {{"Coins", "4500", DataPermission::Public, 0}}, 100));

  const auto everything = store_->userData(id, true, {});
  ASSERT_EQ(everything.size(), 3u);
  EXPECT_EQ(everything[0].key, "AvatarIndex");
  EXPECT_EQ(everything[1].key, "Coins");
  EXPECT_EQ(everything[1].value, "4500");
  EXPECT_GT(everything[1].updatedAt, 0);

  const auto publicOnly = store_->userData(id, false, {});
  ASSERT_EQ(publicOnly.size(), 2u);
  for (const auto& entry : publicOnly) EXPECT_EQ(entry.permission, DataPermission::Public);

  const auto asked = store_->userData(id, true, {"Coins", "Missing", "Coins"});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].value, "4500");
  EXPECT_TRUE(store_->userData("nobody", true, {}).empty());
}

TEST_P(StoreTest, AnUpdatePassingTheKeyLimitWritesNothing) {
  const std::string id = makeAccount("U2");
  ASSERT_TRUE(store_->updateUserData(id, {{"a", "1", DataPermission::Public, 0}, {"b", "2", DataPermission::Public, 0}}, 3));
  EXPECT_FALSE(store_->updateUserData(id, {{"a", "9", DataPermission::Public, 0}, {"c", "3", DataPermission::Public, 0},
                                           {"d", "4", DataPermission::Public, 0}},
                                      3));
  const auto entries = store_->userData(id, true, {});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].value, "1") << "the refused update was rolled back as a whole";
  EXPECT_TRUE(store_->updateUserData(id, {{"a", "9", DataPermission::Public, 0}}, 2)) << "replacing keeps the count";
}

TEST_P(StoreTest, TextThatLooksLikeSqlIsStoredVerbatim) {
  const std::string id = makeAccount("U3");
  const std::string hostile = "x'); DROP TABLE user_data; --";
  ASSERT_TRUE(store_->updateUserData(id, {{hostile, hostile, DataPermission::Public, 0}}, 10));
  ASSERT_TRUE(store_->setDisplayName(id, hostile));
  const auto entries = store_->userData(id, false, {hostile});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].value, hostile);
  EXPECT_EQ(store_->account(id)->displayName, hostile);
  EXPECT_FALSE(store_->emailCredential("' OR '1'='1"));
}

TEST_P(StoreTest, IntegerChangesAreRefusedForMissingMalformedOrOutOfRangeValues) {
  const std::string id = makeAccount("C1");
  ASSERT_TRUE(store_->updateUserData(id, {{"Coins", "150", DataPermission::Public, 0},
                                          {"Name", "12abc", DataPermission::Public, 0},
                                          {"Empty", "", DataPermission::Public, 0}},
                                     10));
  struct Case {
    const char* key;
    std::int64_t delta;
    IntegerChange outcome;
    std::int64_t value;
  };
  const Case cases[] = {
      {"Coins", -200, IntegerChange::Changed, -50},  // no lower bound of its own: stakes may overdraw
      {"Coins", 50, IntegerChange::Changed, 0},
      {"Missing", 1, IntegerChange::Missing, 0},
      {"Name", 1, IntegerChange::NotInteger, 0},
      {"Empty", 1, IntegerChange::NotInteger, 0},
      {"Coins", 1001, IntegerChange::OutOfRange, 0},
      {"Coins", -1001, IntegerChange::OutOfRange, 0},
  };
  for (const auto& c : cases) {
    const auto result = store_->addToInteger(id, c.key, c.delta, -1000, 1000);
    EXPECT_EQ(result.outcome, c.outcome) << c.key << " " << c.delta;
    if (c.outcome == IntegerChange::Changed) {
      EXPECT_EQ(result.value, c.value) << c.key << " " << c.delta;
    }
  }
  EXPECT_EQ(store_->userData(id, true, {"Coins"}).at(0).value, "0") << "refused changes wrote nothing";
  EXPECT_EQ(store_->addToInteger(id, "Coins", INT64_MAX, INT64_MIN, INT64_MAX).outcome, IntegerChange::Changed);
  EXPECT_EQ(store_->addToInteger(id, "Coins", 1, INT64_MIN, INT64_MAX).outcome, IntegerChange::OutOfRange)
      << "64-bit overflow is caught, not wrapped";
}

TEST_P(StoreTest, ConcurrentIntegerChangesNeverLoseOne) {
  const std::string id = makeAccount("C2");
  ASSERT_TRUE(store_->updateUserData(id, {{"Coins", "1000", DataPermission::Public, 0}}, 10));
  constexpr int kThreads = 8;
  constexpr int kChanges = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kChanges; ++i) {
        // Odd threads take 3, even ones add 5: the sum is exact only if no change is lost.
        EXPECT_EQ(store_->addToInteger(id, "Coins", t % 2 ? -3 : 5, INT32_MIN, INT32_MAX).outcome,
                  IntegerChange::Changed);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(store_->userData(id, true, {"Coins"}).at(0).value, std::to_string(1000 + kThreads / 2 * kChanges * 2));
}

// Racing writers of one account: a once-only change sent by many at once applies once, a
// conditional write from one version is won by one writer, and new keys stop at the limit.
TEST_P(StoreTest, RacingWritersApplyAOnceOnlyChangeOnceAndKeepVersionsAndTheKeyLimit) {
  const std::string id = makeAccount("C3");
  ASSERT_TRUE(store_->updateUserData(id, {{"Coins", "100", DataPermission::Public, 0},
                                          {"Deck", "v0", DataPermission::Public, 0}},
                                     10));
  const std::int64_t deckVersion = store_->userData(id, true, {"Deck"}).at(0).version;
  constexpr int kThreads = 8;
  std::atomic<int> applied{0}, repeats{0}, won{0}, conflicts{0}, added{0}, limited{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const auto once = store_->addToIntegerOnce(id, "Coins", 50, 0, 1000000, "purchase-1");
      if (once.outcome == IntegerChange::Changed) ++applied;
      if (once.outcome == IntegerChange::AlreadyApplied) ++repeats;
      const auto write = store_->updateUserData(id, {{"Deck", "v" + std::to_string(t + 1), DataPermission::Public, 0}},
                                                10, {{"Deck", deckVersion}});
      if (write.outcome == DataUpdate::Written) ++won;
      if (write.outcome == DataUpdate::Conflict) ++conflicts;
      const auto fresh = store_->updateUserData(id, {{"new" + std::to_string(t), "x", DataPermission::Public, 0}}, 6);
      if (fresh.outcome == DataUpdate::Written) ++added;
      if (fresh.outcome == DataUpdate::LimitReached) ++limited;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(applied.load(), 1);
  EXPECT_EQ(repeats.load(), kThreads - 1);
  EXPECT_EQ(store_->userData(id, true, {"Coins"}).at(0).value, "150");
  EXPECT_EQ(won.load(), 1);
  EXPECT_EQ(conflicts.load(), kThreads - 1);
  EXPECT_EQ(added.load(), 4) << "two keys were there, six are allowed";
  EXPECT_EQ(limited.load(), kThreads - 4);
  EXPECT_EQ(store_->userData(id, true, {}).size(), 6u);
}

TEST_P(StoreTest, FriendsKeepTheirOrderAndLimit) {
  const std::string me = makeAccount("F0");
  const std::string a = makeAccount("F1");
  const std::string b = makeAccount("F2");
  const std::string c = makeAccount("F3");
  ASSERT_TRUE(store_->setDisplayName(b, "F2"));
  EXPECT_EQ(store_->addFriend(me, b, 2), FriendChange::Done);
  EXPECT_EQ(store_->addFriend(me, a, 2), FriendChange::Done);
  EXPECT_EQ(store_->addFriend(me, a, 2), FriendChange::Unchanged);
  EXPECT_EQ(store_->addFriend(me, c, 2), FriendChange::LimitReached);
  EXPECT_EQ(store_->addFriend(me, "nobody", 5), FriendChange::NoSuchAccount);

  const auto list = store_->friends(me);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].accountId, b);
  EXPECT_EQ(list[0].displayName, "F2");
  EXPECT_EQ(list[1].accountId, a);
  EXPECT_TRUE(store_->friends(a).empty()) << "adding a friend is one-sided";

  EXPECT_EQ(store_->removeFriend(me, b), FriendChange::Done);
  EXPECT_EQ(store_->removeFriend(me, b), FriendChange::Unchanged);
  EXPECT_EQ(store_->addFriend(me, c, 2), FriendChange::Done);
  ASSERT_EQ(store_->friends(me).size(), 2u);
  EXPECT_EQ(store_->friends(me)[1].accountId, c) << "a friend added later is listed later";
}

TEST_P(StoreTest, DataSurvivesReopening) {
  const std::string id = makeAccount("R1");
  ASSERT_TRUE(store_->updateUserData(id, {{"Coins", "77", DataPermission::Public, 0}}, 10));
  store_.reset();
  store_ = openTestStore(GetParam(), dir_.path());
  ASSERT_TRUE(store_);
  EXPECT_EQ(store_->userData(id, false, {"Coins"}).at(0).value, "77");
  EXPECT_EQ(store_->accountForCustomId("device-R1", false, "").accountId, id);
}

// The books: every booking is a ledger row (why, what for, amount, balance after), a refused
// one writes none, and the audit finds the accounts whose coins differ from their ledger.
TEST_P(StoreTest, EveryBookingIsALedgerRowAndTheAuditFindsCoinsThatDifferFromTheirLedger) {
  const std::string ann = makeAccount("L1"), bob = makeAccount("L2");
  Booking start{ann, "start", "", "start", "Coins", 5000};
  start.createMissing = true;
  start.values = {{"Chats", "", DataPermission::Public, 0}};
  EXPECT_EQ(store_->book(start).outcome, IntegerChange::Changed);
  EXPECT_EQ(store_->book(start).outcome, IntegerChange::AlreadyApplied) << "the once key holds";
  Booking stake{ann, "stake", "match-7", "stake:match-7", "Coins", -500, 0};
  EXPECT_EQ(store_->book(stake).value, 4500);
  Booking overdraw{ann, "stake", "match-8", "stake:match-8", "Coins", -4501, 0};
  EXPECT_EQ(store_->book(overdraw).outcome, IntegerChange::OutOfRange);
  Booking stale{ann, "shop", "Chats:1", "", "Coins", -100};
  stale.values = {{"Chats", ";'1'", DataPermission::Public, 0}};
  stale.expected = {{"Chats", 7}};
  EXPECT_EQ(store_->book(stale).outcome, IntegerChange::Conflict);
  EXPECT_EQ(store_->userData(ann, true, {"Chats"}).at(0).value, "") << "a conflict writes none of its values";
  Booking missing{bob, "prize", "match-7", "", "Coins", 100};
  EXPECT_EQ(store_->book(missing).outcome, IntegerChange::Missing);

  const auto rows = store_->ledger(ann, "Coins");
  ASSERT_EQ(rows.size(), 2u) << "refused bookings leave no row";
  EXPECT_EQ(rows[0].reason, "start");
  EXPECT_EQ(rows[0].balanceAfter, 5000);
  EXPECT_EQ(rows[1].reason, "stake");
  EXPECT_EQ(rows[1].reference, "match-7");
  EXPECT_EQ(rows[1].amount, -500);
  EXPECT_EQ(rows[1].balanceAfter, 4500);
  EXPECT_TRUE(store_->auditBooks("Coins", 10).empty());
  EXPECT_EQ(store_->unsettled("stake", {"prize", "refund"}), std::vector<std::string>{"match-7"});

  // Coins written past the books (as a client's write once was) show up in the audit.
  ASSERT_TRUE(store_->updateUserData(bob, {{"Coins", "999999", DataPermission::Public, 0}}, 10));
  ASSERT_TRUE(store_->updateUserData(ann, {{"Coins", "4600", DataPermission::Public, 0}}, 10));
  const auto differences = store_->auditBooks("Coins", 10);
  ASSERT_EQ(differences.size(), 2u);
  EXPECT_EQ(differences[0].accountId, ann);
  EXPECT_EQ(differences[0].stored, "4600");
  EXPECT_EQ(differences[0].ledgerSum, 4500);
  EXPECT_EQ(differences[1].accountId, bob);
  EXPECT_EQ(differences[1].rows, 0);

  Booking prize{ann, "prize", "match-7", "prize:match-7", "Coins", 1000};
  store_->book(prize);
  EXPECT_TRUE(store_->unsettled("stake", {"prize", "refund"}).empty()) << "a prize settles the match";
}

// 200 repeats of one request at once: one booking, one ledger row, books that add up.
TEST_P(StoreTest, TwoHundredConcurrentRepeatsOfOneBookingApplyOnce) {
  const std::string id = makeAccount("L3");
  Booking start{id, "start", "", "start", "Coins", 1000};
  start.createMissing = true;
  ASSERT_EQ(store_->book(start).outcome, IntegerChange::Changed);
  std::atomic<int> applied{0}, repeats{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        const auto result = store_->book({id, "purchase", "r-1", "receipt:r-1", "Coins", 5000});
        if (result.outcome == IntegerChange::Changed) ++applied;
        if (result.outcome == IntegerChange::AlreadyApplied) ++repeats;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(applied.load(), 1);
  EXPECT_EQ(repeats.load(), 199);
  EXPECT_EQ(store_->userData(id, true, {"Coins"}).at(0).value, "6000");
  EXPECT_EQ(store_->ledger(id, "Coins").size(), 2u);
  EXPECT_TRUE(store_->auditBooks("Coins", 10).empty());
}

INSTANTIATE_TEST_SUITE_P(AllStores, StoreTest, ::testing::ValuesIn(testing::kStoreImplementations),
                         testing::storeName);

}  // namespace
}  // namespace quorvana::server
