// The store stand-in and the once-only coin change: a receipt the server signed grants its
// pack's coins once however often it is redeemed; a forged, altered or foreign receipt grants
// nothing; coins/add with a transaction id applies once.
#include "server/backend/BackendFixture.h"

namespace quorvana::server::testing {
namespace {

class Receipts : public BackendFixture {
 protected:
  int coins(const Player& player) {
    const auto reply = post("/backend/userData/get", {{"keys", {"Coins"}}}, player.session);
    return std::stoi(reply.body["data"]["Coins"]["value"].get<std::string>());
  }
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
  EXPECT_EQ(first.body["coins"], 76000);
  EXPECT_EQ(first.body["applied"], true);
  EXPECT_EQ(first.body["productId"], "pool_75000_coins");
  // Another change in between: a repeat answers the balance as it is now and changes nothing.
  ASSERT_EQ(post("/backend/coins/add", {{"amount", -500}}, ann.session).status, 200);
  const auto again = post("/backend/store/redeem", {{"receipt", receipt}}, ann.session);
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.body["applied"], false);
  EXPECT_EQ(again.body["coins"], 75500);
  EXPECT_EQ(again.body["transactionId"], first.body["transactionId"]);
  EXPECT_EQ(coins(ann), 75500);
  // A second purchase of the same pack is a purchase of its own.
  EXPECT_EQ(post("/backend/store/redeem", {{"receipt", receiptFor(ann, "pool_75000_coins")}}, ann.session).body["coins"],
            150500);
}

TEST_F(Receipts, AReceiptTheServerDidNotIssueForTheCallerGrantsNothing) {
  const Player ann = guestWithCoins("ann", 1000);
  const Player bob = guestWithCoins("bob", 1000);
  const std::string real = receiptFor(ann, "pool_5000_coins");
  const auto dot = real.find('.');
  std::string flipped = real;
  flipped[dot + 3] = flipped[dot + 3] == 'A' ? 'B' : 'A';
  // Another server's key signs a receipt of the same shape.
  ServiceTokens otherKey(std::string(32, 'z'));
  const std::string foreignKey = otherKey.issue("receipt", ann.accountId + " pool_200000_coins 00ff", std::chrono::hours(1));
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
  EXPECT_EQ(coins(ann), 1000);
  EXPECT_EQ(coins(bob), 1000);
  EXPECT_EQ(post("/backend/store/redeem", {{"receipt", "x"}}).status, 401);  // no session, no check at all
  EXPECT_EQ(post("/backend/store/purchase", {{"productId", "pool_1_coins"}}, ann.session).status, 404);
}

TEST_F(Receipts, ACoinChangeWithATransactionIdAppliesOncePerAccount) {
  const Player ann = guestWithCoins("ann", 1000);
  const Player bob = guestWithCoins("bob", 1000);
  const auto add = [&](const Player& player, int amount, const nlohmann::json& id) {
    nlohmann::json body{{"amount", amount}};
    if (!id.is_null()) body["transactionId"] = id;
    return post("/backend/coins/add", body, player.session);
  };
  EXPECT_EQ(add(ann, 25, "video-1").body, (nlohmann::json{{"coins", 1025}, {"applied", true}}));
  EXPECT_EQ(add(ann, 25, "video-1").body, (nlohmann::json{{"coins", 1025}, {"applied", false}}));
  EXPECT_EQ(add(ann, 99, "video-1").body["applied"], false);  // the id decides, not the amount
  EXPECT_EQ(add(bob, 25, "video-1").body["coins"], 1025);     // ids are per account
  EXPECT_EQ(add(ann, 25, nullptr).body["coins"], 1050);       // without an id every call applies
  // A refused change records nothing: the same id applies once the change can be made.
  const auto setCoins = [&](const char* value) {
    ASSERT_EQ(post("/backend/userData/update", {{"data", {{"Coins", value}}}}, ann.session).status, 200);
  };
  setCoins("2147483000");
  EXPECT_EQ(add(ann, 1000, "big").status, 409);
  setCoins("1050");
  EXPECT_EQ(add(ann, -2000, "big").body, (nlohmann::json{{"coins", -950}, {"applied", true}}));
  for (const nlohmann::json& bad : {nlohmann::json("has blank"), nlohmann::json("receipt:abc"), nlohmann::json(""),
                                    nlohmann::json(std::string(65, 'a')), nlohmann::json(7)}) {
    EXPECT_EQ(add(ann, 1, bad).status, 400) << bad.dump();
  }
  EXPECT_EQ(coins(ann), -950);
}

}  // namespace
}  // namespace quorvana::server::testing
