// The store stand-in, receipts and video rewards: a receipt the server signed grants its pack's
// coins once however often it is redeemed; a forged, altered or foreign receipt grants nothing;
// a video reward pays once per view against the ad network's signature, up to a daily cap; and
// without --store-standin nothing is signed without payment.
#include "server/backend/BackendFixture.h"

namespace quorvana::server::testing {
namespace {

// Drives purchases, redemptions and video claims through the backend's endpoints and then reads
// the balance back, so that a refusal is checked by its error name and by the coins that did not
// move. A purchase returns a signed receipt and leaves the balance alone; the coins come when that
// receipt is redeemed in a second call. Video rewards take the same two steps, a signature for a
// view and then a claim. Bad tokens are made by changing a real one or by signing text directly
// with ServiceTokens, and the last test swaps in a backend opened with other settings.
class Receipts : public BackendFixture {
 protected:
  // The stored value is a JSON string, so it is parsed to an int before tests compare it.
  int coins(const Player& player) {
    const auto reply = post("/backend/userData/get", {{"keys", {"Coins"}}}, player.session);
    return std::stoi(reply.body["data"]["Coins"]["value"].get<std::string>());
  }
  // A failed purchase is reported with EXPECT because a fatal ASSERT cannot be used in a function
  // that returns a value; the caller then gets an empty receipt or whatever the reply held.
  std::string receiptFor(const Player& player, const std::string& product) {
    const auto reply = post("/backend/store/purchase", {{"productId", product}}, player.session);
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    return reply.body.value("receipt", "");
  }
};

TEST_F(Receipts, AReceiptGrantsItsPackOnceHoweverOftenItIsRedeemed) {
  const Player ann = guestWithCoins("ann", 1000);
  const std::string receipt = receiptFor(ann, "pool_75000_coins");
  const auto first = post("/backend/store/redeem", {{"receipt", receipt}}, ann.session);
  ASSERT_EQ(first.status, 200) << first.body.dump();
  // 1000 to start with plus the pack's 75000.
  EXPECT_EQ(first.body["coins"], 76000);
  EXPECT_EQ(first.body["applied"], true);
  EXPECT_EQ(first.body["productId"], "pool_75000_coins");
  // Another change in between (a pack of 1000): a repeat answers the balance as it is now.
  ASSERT_EQ(post("/backend/store/buyPack", {{"pack", "Chats"}, {"index", 0}}, ann.session).status, 200);
  const auto again = post("/backend/store/redeem", {{"receipt", receipt}}, ann.session);
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.body["applied"], false);
  // 76000 less the 1000 spent on the chat pack. An answer stored at the first redemption would say
  // 76000, and a second grant would say 150000.
  EXPECT_EQ(again.body["coins"], 75000);
  EXPECT_EQ(again.body["transactionId"], first.body["transactionId"]);
  EXPECT_EQ(coins(ann), 75000);
  // A second purchase of the same pack is a purchase of its own.
  EXPECT_EQ(post("/backend/store/redeem", {{"receipt", receiptFor(ann, "pool_75000_coins")}}, ann.session).body["coins"],
            150000);
}

TEST_F(Receipts, AReceiptTheServerDidNotIssueForTheCallerGrantsNothing) {
  const Player ann = guestWithCoins("ann", 1000);
  const Player bob = guestWithCoins("bob", 1000);
  const std::string real = receiptFor(ann, "pool_5000_coins");
  const auto dot = real.find('.');
  std::string flipped = real;
  // Changes the third character after the first dot. Choosing between A and B guarantees a
  // different character whatever stood there.
  flipped[dot + 3] = flipped[dot + 3] == 'A' ? 'B' : 'A';
  // Another server's key signs a receipt of the same shape.
  ServiceTokens otherKey(std::string(32, 'z'));
  // The signed text is account, product and transaction, separated by spaces. Here all three are
  // present and the purpose is "receipt", so the key is what sets it apart.
  const std::string foreignKey = otherKey.issue("receipt", ann.accountId + " pool_200000_coins 00ff", std::chrono::hours(1));
  // Signs with the fixture's own key, so the cases built from it are refused for what they say or
  // for their age: a product that is not sold, a missing third field, a lifetime that ended a
  // second ago.
  ServiceTokens sameKey(key_);
  const struct {
    const char* what;
    std::string receipt;
    const Player* caller;
    int status;
    const char* error;
  } cases[] = {
      {"made up", "pool_200000_coins", &ann, 400, "invalid_receipt"},
      {"signature altered", flipped, &ann, 400, "invalid_receipt"},
      {"signed by another key", foreignKey, &ann, 400, "invalid_receipt"},
      {"a session token", ann.session, &ann, 400, "invalid_receipt"},
      {"unknown product", sameKey.issue("receipt", ann.accountId + " pool_1_coins 01", std::chrono::hours(1)), &ann, 400,
       "invalid_receipt"},
      {"no transaction", sameKey.issue("receipt", ann.accountId + " pool_5000_coins", std::chrono::hours(1)), &ann, 400,
       "invalid_receipt"},
      {"expired", sameKey.issue("receipt", ann.accountId + " pool_5000_coins 02", std::chrono::seconds(-1)), &ann, 400,
       "invalid_receipt"},
      {"another player's", real, &bob, 403, "receipt_not_yours"},
  };
  for (const auto& c : cases) {
    const auto reply = post("/backend/store/redeem", {{"receipt", c.receipt}}, c.caller->session);
    EXPECT_EQ(reply.status, c.status) << c.what;
    EXPECT_EQ(reply.body.value("error", ""), c.error) << c.what;
  }
  // Ann bought a pack above but never redeemed it herself, so 1000 also shows that Bob's attempt
  // credited neither of them.
  EXPECT_EQ(coins(ann), 1000);
  EXPECT_EQ(coins(bob), 1000);
  EXPECT_EQ(post("/backend/store/redeem", {{"receipt", "x"}}).status, 401);  // no session, no check at all
  EXPECT_EQ(post("/backend/store/purchase", {{"productId", "pool_1_coins"}}, ann.session).status, 404);
}

TEST_F(Receipts, AVideoRewardPaysOncePerViewAgainstTheAdNetworksSignatureUpToADailyCap) {
  const Player ann = guestWithCoins("ann", 1000);
  const Player bob = guestWithCoins("bob", 1000);
  // Gives the signed reward for one view, or an empty string when the reply has none. Signing pays
  // nothing yet.
  const auto signedFor = [&](const Player& viewer, const std::string& view) {
    return post("/backend/ads/standin/reward", {{"impressionId", view}}, viewer.session).body.value("reward", "");
  };
  const auto claim = [&](const Player& player, const std::string& reward) {
    return post("/backend/rewards/video", {{"reward", reward}}, player.session);
  };
  const std::string first = signedFor(ann, "view-1");
  EXPECT_EQ(claim(ann, first).body, (nlohmann::json{{"coins", 1100}, {"applied", true}, {"reward", 100}}));
  // A spent reward, a stranger's and an unusable token each get their own status. The receipt and
  // the session token come from this same backend, so a genuine token made for another purpose
  // must be refused too.
  const struct {
    const char* what;
    std::string reward;
    const Player* caller;
    int status;
    const char* error;
  } refused[] = {
      {"the same view again", first, &ann, 409, "reward_used"},
      {"another viewer's", signedFor(ann, "view-2"), &bob, 403, "reward_not_yours"},
      {"signed by another key",
       ServiceTokens(std::string(32, 'z')).issue("video-reward", ann.accountId + " view-3", std::chrono::hours(1)), &ann, 400,
       "invalid_reward"},
      {"a receipt", receiptFor(ann, "pool_5000_coins"), &ann, 400, "invalid_reward"},
      {"a session token", ann.session, &ann, 400, "invalid_reward"},
  };
  for (const auto& c : refused) {
    const auto reply = claim(*c.caller, c.reward);
    EXPECT_EQ(reply.status, c.status) << c.what;
    EXPECT_EQ(reply.body.value("error", ""), c.error) << c.what;
  }
  EXPECT_EQ(coins(ann), 1100);
  EXPECT_EQ(coins(bob), 1000);
  // Nineteen new views, 2 to 20, join view-1 to make twenty paid ones. All of them succeed, so the
  // refused claims above did not count towards the cap.
  for (int view = 2; view <= 20; ++view) EXPECT_EQ(claim(ann, signedFor(ann, "day-" + std::to_string(view))).status, 200);
  const auto capped = claim(ann, signedFor(ann, "day-21"));
  // The status is the same as for a used reward, so only the error name tells the two apart.
  EXPECT_EQ(capped.status, 409);
  EXPECT_EQ(capped.body.value("error", ""), "daily_cap");
  EXPECT_EQ(coins(ann), 1000 + 20 * 100);
}

TEST_F(Receipts, WithoutTheStoreStandInNothingIsSignedWithoutPayment) {
  TempDir dir;
  BackendSettings settings = settings_;
  settings.dataDir = dir.path();
  // The second backend gets a database of its own, under the directory made for this test.
  settings.dbUrl = storeFromEnvironment().url(dir.path());
  settings.storeStandIn = false;
  std::string error;
  auto plain = openBackend(settings, error);
  ASSERT_TRUE(plain) << error;
  std::swap(backend_, plain);
  const Player ann = guest("ann");
  const auto purchase = post("/backend/store/purchase", {{"productId", "pool_5000_coins"}}, ann.session);
  EXPECT_EQ(purchase.status, 403);
  EXPECT_EQ(purchase.body.value("error", ""), "store_unavailable");
  EXPECT_EQ(post("/backend/ads/standin/reward", {{"impressionId", "v"}}, ann.session).body.value("error", ""),
            "store_unavailable");
  // "x" is no valid reward, yet the answer is not invalid_reward: that rewards are unavailable
  // takes precedence over what is wrong with the token.
  EXPECT_EQ(post("/backend/rewards/video", {{"reward", "x"}}, ann.session).body.value("error", ""), "rewards_unavailable")
      << "no secret set: no video pays";
  EXPECT_EQ(coins(ann), 5000);
  // Gives the fixture its backend back. `plain` then holds the second one and, being declared
  // after `dir`, is destroyed before the directory its data lies in.
  std::swap(backend_, plain);
}

}  // namespace
}  // namespace quorvana::server::testing
