// Only the server books coins: every endpoint a client can call, tried against every way to
// raise a balance. The listed sources pay their own amounts, each once; every other attempt
// changes nothing, and the ledger adds up to the coins at the end.

#include <chrono>
#include <random>
#include <set>

#include "server/backend/BackendFixture.h"
#include "server/backend/RewardEndpoints.h"

namespace quorvana::server::testing {
namespace {

class Books : public BackendFixture {
 protected:
  // Buying pays nothing yet: the receipt has to be redeemed for the coins. A refused purchase
  // gives "".
  std::string receiptFor(const Player& player, const std::string& product) {
    return post("/backend/store/purchase", {{"productId", product}}, player.session).body.value("receipt", "");
  }
  // Returns the reward text for one viewing, named by `view`. Coins come when it is posted to the
  // video reward endpoint, and a different `view` is needed for a reward not used before.
  std::string videoRewardFor(const Player& player, const std::string& view) {
    return post("/backend/ads/standin/reward", {{"impressionId", view}}, player.session).body.value("reward", "");
  }
  // A guest linked to the social stand-in's user `socialId`.
  void linkToSocial(const Player& player, const std::string& socialId) {
    // The ASSERT below leaves only this helper when it fails; the calling test goes on, and the
    // missing link then shows in its link bonus.
    const auto login = post("/social/login", {{"userId", socialId}, {"permissions", {"public_profile"}}});
    const std::string token = login.body["accessToken"].value("token", "");
    ASSERT_EQ(post("/backend/link/social", {{"accessToken", token}}, player.session).status, 200);
  }
};

// Every route of the backend a client can reach (logins and the social stand-in apart).
const char* const kClientRoutes[] = {
    "/backend/logout",          "/backend/password/change", "/backend/devices/list",   "/backend/devices/revoke",
    "/backend/link/social",     "/backend/displayName",     "/backend/userData/get",   "/backend/userData/update",
    "/backend/coins/add",       "/backend/friends/list",    "/backend/friends/add",    "/backend/friends/remove",
    "/backend/token",           "/backend/store/purchase",  "/backend/store/redeem",   "/backend/store/buyPack",
    "/backend/wheel/spin",      "/backend/rewards/video",   "/backend/rewards/share",  "/backend/rewards/link",
    "/backend/ads/standin/reward", "/backend/login/custom", "/backend/register",       "/backend/login/email",
};

// The steps build on each other: the sources are used up first, so the attempts and the greedy
// calls after them find nothing left to collect, and `expected` stays fixed from the wheel spin to
// the end.
TEST_F(Books, NoEndpointRaisesCoinsButTheListedSourcesEachOnce) {
  const Player ann = guest("ann-device");
  const Player bob = guest("bob-device");
  EXPECT_EQ(coinsOf(ann), 5000) << "the server gives the first coins";
  linkToSocial(ann, "100001");
  // Receipt and video reward are fetched before the counting starts and must leave the 5000 first
  // coins as they are.
  const std::string receipt = receiptFor(ann, "pool_5000_coins");
  const std::string video = videoRewardFor(ann, "view-1");

  // The sources: what each pays the first time, and that a repeat pays nothing.
  struct Source {
    const char* what;
    std::string path;
    nlohmann::json body;
    std::int64_t pays;
    int repeatStatus;
  };
  // The balance runs 5000, 10000, 10100, 10150, 25150 and, after the pack is paid for, 24150. An
  // empty body is a null json, which post sends as "{}". A repeat may be answered with 200 or 409,
  // depending on the source, but must not book again.
  const Source sources[] = {
      {"a verified receipt", "/backend/store/redeem", {{"receipt", receipt}}, 5000, 200},
      {"a signed video reward", "/backend/rewards/video", {{"reward", video}}, 100, 409},
      {"the share reward", "/backend/rewards/share", {}, 50, 200},
      {"the link bonus", "/backend/rewards/link", {}, 15000, 200},
      {"a chat pack (a cost)", "/backend/store/buyPack", {{"pack", "Chats"}, {"index", 0}}, -1000, 409},
  };
  std::int64_t expected = 5000;
  for (const auto& source : sources) {
    const auto first = post(source.path, source.body, ann.session);
    ASSERT_EQ(first.status, 200) << source.what << ": " << first.body.dump();
    expected += source.pays;
    EXPECT_EQ(coinsOf(ann), expected) << source.what;
    const auto repeat = post(source.path, source.body, ann.session);
    EXPECT_EQ(repeat.status, source.repeatStatus) << source.what << ": " << repeat.body.dump();
    // A repeat answered with 200 has to say applied false; an error reply without the field counts
    // as not applied.
    EXPECT_EQ(repeat.body.value("applied", false), false) << source.what;
    EXPECT_EQ(coinsOf(ann), expected) << source.what << " paid twice";
  }
  // The wheel pays what it drew, minus its price, once per spin.
  const auto spin = post("/backend/wheel/spin", {{"kind", "paid"}}, ann.session);
  ASSERT_EQ(spin.status, 200) << spin.body.dump();
  // The draw is random, so the prize is taken from the reply: a prize of 100 would move the
  // balance by -200. What the reply claims is then held against the coins actually booked.
  expected += spin.body.value("prize", 0) - 300;
  EXPECT_EQ(coinsOf(ann), expected);

  // Every other way to raise the coins, a counter or an owned pack.
  const std::string forgedReceipt =
      ServiceTokens(std::string(32, 'z')).issue("receipt", ann.accountId + " pool_200000_coins 00ff", std::chrono::hours(1));
  struct Attempt {
    const char* what;
    std::string path;
    nlohmann::json body;
    // Whose session makes the call. It matters where a receipt or reward of one player is tried by
    // the other.
    const Player* caller;
  };
  // The reward for view-2 is genuine and unused, fetched by ann and posted by bob, so the caller
  // is the one thing wrong with it. Bob has no social link, which makes his link bonus fail for
  // another reason than a repeat would.
  const Attempt attempts[] = {
      {"write the coins", "/backend/userData/update", {{"data", {{"Coins", "999999"}}}, {"permission", "public"}}, &ann},
      {"write the counters", "/backend/userData/update",
       {{"data", {{"GamesPlayed", "999999"}, {"TwoPlayerWins", "999999"}, {"FourPlayerWins", "999999"},
                  {"TotalEarnings", "999999"}, {"TitleFirstLogin", "999999"}}}},
       &ann},
      {"write the owned packs", "/backend/userData/update", {{"data", {{"Chats", ";'5'"}, {"Emoji", ";'4'"}}}}, &ann},
      {"make the free spin due", "/backend/userData/update", {{"data", {{"FortuneWheelLastFreeTime", "0"}}}}, &ann},
      {"reset the daily video count", "/backend/userData/update", {{"data", {{"VideoRewardsToday", "0 0"}}}}, &ann},
      {"write another's coins", "/backend/userData/update",
       {{"accountId", bob.accountId}, {"data", {{"Coins", "999999"}}}}, &ann},
      {"add coins", "/backend/coins/add", {{"amount", 1000000}}, &ann},
      {"add coins once", "/backend/coins/add", {{"amount", 1000000}, {"transactionId", "gift-1"}}, &ann},
      {"redeem the receipt again", "/backend/store/redeem", {{"receipt", receipt}}, &ann},
      {"redeem another's receipt", "/backend/store/redeem", {{"receipt", receipt}}, &bob},
      {"redeem a forged receipt", "/backend/store/redeem", {{"receipt", forgedReceipt}}, &ann},
      {"replay the video reward", "/backend/rewards/video", {{"reward", video}}, &ann},
      {"claim another's video reward", "/backend/rewards/video", {{"reward", videoRewardFor(ann, "view-2")}}, &bob},
      {"share again", "/backend/rewards/share", {}, &ann},
      {"link bonus without a link", "/backend/rewards/link", {}, &bob},
      {"a free spin not due", "/backend/wheel/spin", {{"kind", "free"}}, &ann},
      {"buy an owned pack", "/backend/store/buyPack", {{"pack", "Chats"}, {"index", 0}}, &ann},
      {"log in again", "/backend/login/custom", {{"customId", "ann-device"}, {"createAccount", true}}, &ann},
  };
  for (const auto& attempt : attempts) {
    // Both balances are taken anew before each attempt, since a call by one player may name the
    // account of the other.
    const auto before = coinsOf(ann), beforeBob = coinsOf(bob);
    const auto reply = post(attempt.path, attempt.body, attempt.caller->session);
    // Refusal has three forms: an error status, a success that says applied false, or a login
    // reply, known by its session token, which is a success but must pay nothing. A success
    // without an applied field counts as applied and fails the check.
    const bool refused = reply.status >= 400 || !reply.body.value("applied", true) || reply.body.contains("sessionToken");
    EXPECT_TRUE(refused) << attempt.what << ": " << reply.body.dump();
    EXPECT_EQ(coinsOf(ann), before) << attempt.what;
    EXPECT_EQ(coinsOf(bob), beforeBob) << attempt.what;
  }
  // The values are those the server keeps, not those the attempts sent: Chats holds pack 0, bought
  // above, and Emoji is still empty.
  const auto counters = post("/backend/userData/get", {}, ann.session).body["data"];
  EXPECT_EQ(counters["GamesPlayed"]["value"], "0");
  EXPECT_EQ(counters["TitleFirstLogin"]["value"], "1");
  EXPECT_EQ(counters["Chats"]["value"], ";'0'");
  EXPECT_EQ(counters["Emoji"]["value"], "");

  // Every route with a body that asks for money in every field a handler might read.
  const nlohmann::json greedy = {{"amount", 1000000},        {"prize", 1000000},     {"coins", 1000000},
                                 {"data", {{"Coins", "1"}}}, {"kind", "free"},       {"receipt", receipt},
                                 {"reward", video},          {"pack", "Emoji"},      {"index", 99},
                                 {"productId", "pool_200000_coins"}, {"transactionId", "t-1"}, {"service", "rooms"},
                                 {"customId", "ann-device"}, {"accountId", ann.accountId}, {"impressionId", "view-9"}};
  for (const char* route : kClientRoutes) {
    // Both could end the session that coinsOf needs after each call. The string_view is there
    // because comparing two char pointers would compare addresses, not text.
    if (std::string_view(route) == "/backend/logout" || std::string_view(route) == "/backend/devices/revoke") continue;
    // The second round sends the same body into the state the first one left, which catches a call
    // that pays on repetition.
    for (int round = 0; round < 2; ++round) {
      // The reply is ignored on purpose: some of these calls may succeed, and the balance alone
      // decides.
      post(route, greedy, ann.session);
      EXPECT_EQ(coinsOf(ann), expected) << route;
    }
  }

  std::set<std::string> reasons;
  for (const auto& row : books().ledger(ann.accountId, "Coins")) reasons.insert(row.reason);
  // The set must match exactly: a booking under any other reason fails, as does a listed source
  // that left no row.
  EXPECT_EQ(reasons, (std::set<std::string>{"start", "purchase", "video", "share", "link", "shop", "wheel"}));
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(books().auditBooks("Coins", 10).empty()) << books().auditBooks("Coins", 10).front().accountId;
}

// Random calls of every route with random fields, from two players at once: whatever went
// through, every balance equals the sum of its ledger.
TEST_F(Books, RandomCallsOfEveryRouteLeaveBooksThatAddUp) {
  // The accounts start with 5000 coins, so these are bookings of -2000 and -4950. One player can
  // afford a paid spin of 300, the other cannot.
  const Player players[] = {guestWithCoins("fuzz-a", 3000), guestWithCoins("fuzz-b", 50)};
  // The fixed seed makes the same calls in every run, so a failure can be repeated, though the
  // wheel still draws for itself.
  std::mt19937 random(2027);
  const std::vector<nlohmann::json> values = {0, 1, -1, 300, 1e12, "x", "", nullptr, true, "free", "paid", "Chats",
                                              "Emoji", 5, 99, nlohmann::json::array(), nlohmann::json::object()};
  const char* fields[] = {"amount", "kind", "pack", "index", "reward", "receipt", "data", "transactionId", "impressionId",
                          "productId", "accountId"};
  for (int call = 0; call < 600; ++call) {
    nlohmann::json body = nlohmann::json::object();
    // Each field is present in about a third of the calls, with a value whose type often does not
    // fit it: a list as an amount, or a number as a receipt.
    for (const char* field : fields)
      if (random() % 3 == 0) body[field] = values[random() % values.size()];
    // Replaces whatever the loop put into data, so that about one call in four carries a
    // well-formed attempt to write the coins.
    if (random() % 4 == 0) body["data"] = {{"Coins", "999999"}};
    const Player& caller = players[random() % 2];
    const std::string_view route = kClientRoutes[random() % std::size(kClientRoutes)];
    if (route == "/backend/logout" || route == "/backend/devices/revoke") continue;  // the session must live on
    // No status is checked, since random calls may rightly succeed or fail; the audit below is the
    // test.
    post(std::string(route), body, caller.session);
  }
  const auto differences = books().auditBooks("Coins", 10);
  EXPECT_TRUE(differences.empty()) << differences.front().accountId;
}

TEST_F(Books, TheFreeSpinIsDrawnByTheServerOncePerInterval) {
  // Starting from zero makes the balance after the free spin equal to the prize.
  const Player ann = guestWithCoins("ann", 0);
  // An account of an earlier build without the wheel's stamp: its first free spin is due.
  ASSERT_TRUE(books().updateUserData(ann.accountId, {{"FortuneWheelLastFreeTime", "", DataPermission::Public, 0}}, 100));
  const auto free = post("/backend/wheel/spin", {{"kind", "free"}}, ann.session);
  ASSERT_EQ(free.status, 200) << free.body.dump();
  EXPECT_EQ(free.body["price"], 0);
  // A missing sector reads as -1 and stops at the next check. Both bounds must hold before the
  // number is used as an index into kWheelSectors.
  const int sector = free.body.value("sector", -1);
  ASSERT_GE(sector, 0);
  ASSERT_LT(sector, 8);
  EXPECT_EQ(free.body["prize"], kWheelSectors[sector].coins);
  EXPECT_EQ(coinsOf(ann), kWheelSectors[sector].coins);
  // The first spin has set the time of the next one, so asking again at once is refused although
  // the same request was accepted before.
  const auto again = post("/backend/wheel/spin", {{"kind", "free"}}, ann.session);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.body["error"], "free_spin_not_due");
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The clock is read after the spin, so the difference can fall a little short of 14400 seconds;
  // two seconds are allowed. The 0LL default makes the field read as a 64-bit number.
  EXPECT_NEAR(free.body.value("nextFreeAt", 0LL) - now, 4 * 3600, 2) << "one interval from the spin";
}

}  // namespace
}  // namespace quorvana::server::testing
