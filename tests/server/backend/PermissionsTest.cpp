// Who may call what: sessions are required and checked, an account writes only its own data,
// and whatever a client sends that is malformed gets a clear 4xx, never a crash.

#include <atomic>
#include <thread>

#include "server/backend/BackendFixture.h"

namespace quorvana::server::testing {
namespace {

using namespace std::chrono_literals;

class Permissions : public BackendFixture {};

// Routes that must refuse a call without a valid session. The test below checks only what is
// listed here, so a new route of this kind has to be added.
const char* const kSessionRoutes[] = {
    "/backend/link/social",   "/backend/displayName",  "/backend/userData/get", "/backend/userData/update",
    "/backend/coins/add",     "/backend/friends/list", "/backend/friends/add",  "/backend/friends/remove",
    "/backend/token",
};

TEST_F(Permissions, EveryCallButLoginNeedsAGenuineCurrentSession) {
  const Player ann = guest("ann");
  // Signs with the server's own key, so most of the tokens below differ from a genuine session in
  // one respect only: the expiry, the service or the account.
  const ServiceTokens signer(key_);
  const std::string refusedTokens[] = {
      "",
      "garbage",
      signer.issue("session", ann.accountId, -1s),                       // expired
      signer.issue("rooms", ann.accountId, 3600s),                       // a token for another service
      ServiceTokens(std::string(32, 'z')).issue("session", ann.accountId, 3600s),  // another key
      signer.issue("session", "NO-SUCH-ACCOUNT", 3600s),                 // genuine, names nobody
      ann.session.substr(0, ann.session.size() - 2) + "xx",              // forged signature
  };
  // Nine routes with seven tokens each make 63 calls, and all must give the same answer, so a
  // caller cannot tell from it why a token was refused.
  for (const char* route : kSessionRoutes) {
    for (const auto& token : refusedTokens) {
      // One body serves all routes and lacks what some of them need, such as the accountId of
      // friends/add. The answer must still be 401, which shows that the session is checked before
      // the body.
      const auto reply = post(route, {{"displayName", "x"}, {"service", "rooms"}}, token);
      EXPECT_EQ(reply.status, 401) << route << " with " << token.substr(0, 30);
      EXPECT_EQ(reply.body.value("error", ""), "unauthorized") << route;
      EXPECT_EQ(reply.header("WWW-Authenticate"), "Bearer") << route;
    }
  }
  // The counterpart of the refusals: without it, a server that refuses everybody would pass this
  // test.
  EXPECT_EQ(post("/backend/token", {{"service", "rooms"}}, ann.session).status, 200) << "the genuine session passes";
}

TEST_F(Permissions, AnAccountWritesOnlyItsOwnDataAndReadsOnlyOthersPublicData) {
  const Player ann = guestWithCoins("ann", 5000);
  const Player bob = guestWithCoins("bob", 5000);
  ASSERT_EQ(post("/backend/userData/update", {{"data", {{"Note", "bob's own"}}}, {"permission", "private"}}, bob.session).status, 200);

  // "Coins" may not be written by a client at all, yet the error expected is "forbidden" and not
  // "server_only": whose data it is gets decided first.
  const auto writeOther = post("/backend/userData/update",
                               {{"accountId", bob.accountId}, {"data", {{"Coins", "1"}}}, {"permission", "public"}}, ann.session);
  EXPECT_EQ(writeOther.status, 403);
  EXPECT_EQ(writeOther.body["error"], "forbidden");
  EXPECT_EQ(post("/backend/coins/add", {{"accountId", bob.accountId}, {"amount", -5000}}, ann.session).status, 403);

  // The request names no keys, so it returns all that ann may see of bob. The private note is left
  // out without an error or a hint that it exists.
  const auto bobSeenByAnn = post("/backend/userData/get", {{"accountId", bob.accountId}}, ann.session);
  ASSERT_EQ(bobSeenByAnn.status, 200);
  EXPECT_EQ(bobSeenByAnn.body["data"]["Coins"]["value"], "5000") << "nothing of ann's attempts reached bob";
  EXPECT_EQ(bobSeenByAnn.body["data"]["Coins"]["permission"], "public");
  EXPECT_FALSE(bobSeenByAnn.body["data"].contains("Note")) << "private entries stay private";
  // Without an accountId the call is about the caller's own account, and private entries are
  // included.
  const auto bobSeenByBob = post("/backend/userData/get", {}, bob.session);
  EXPECT_EQ(bobSeenByBob.body["accountId"], bob.accountId);
  EXPECT_EQ(bobSeenByBob.body["data"]["Note"]["value"], "bob's own");

  // Ann's own session, naming her own account, works; and it changed ann, not bob.
  ASSERT_EQ(post("/backend/userData/update", {{"accountId", ann.accountId}, {"data", {{"Note", "ann's"}}}, {"permission", "public"}},
                 ann.session).status, 200);
  EXPECT_EQ(post("/backend/userData/get", {{"accountId", ann.accountId}, {"keys", {"Note"}}}, bob.session).body["data"]["Note"]["value"], "ann's");

  // A friends list is the caller's own: ann's add lands in ann's list only.
  ASSERT_EQ(post("/backend/friends/add", {{"accountId", bob.accountId}}, ann.session).status, 200);
  // Adding a friend is one-sided, so bob's list stays empty although ann has added him.
  EXPECT_TRUE(post("/backend/friends/list", {}, bob.session).body["friends"].empty());
}

TEST_F(Permissions, MalformedCallsGetAClearErrorAndChangeNothing) {
  const Player ann = guestWithCoins("ann", 100);
  // One request and the exact answer it must get. The body is raw text, so it can hold what a json
  // value cannot, such as broken JSON.
  struct Case {
    const char* method;
    const char* path;
    std::string body;
    int status;
    const char* error;
  };
  const Case cases[] = {
      {"POST", "/backend/userData/update", "{not json", 400, "invalid_request"},
      {"POST", "/backend/userData/update", "[1,2,3]", 400, "invalid_request"},
      {"POST", "/backend/userData/update", std::string(100, '[') + std::string(100, ']'), 400, "invalid_request"},
      {"POST", "/backend/userData/update", R"({"data":{"Note":5000},"permission":"public"})", 400, "invalid_request"},
      {"POST", "/backend/userData/update", R"({"data":{"bad key!":"1"}})", 400, "invalid_request"},
      {"POST", "/backend/userData/update", R"({"data":{"Note":"1"},"permission":"everyone"})", 400, "invalid_request"},
      {"POST", "/backend/userData/update", R"({"data":{}})", 400, "invalid_request"},
      {"POST", "/backend/userData/update", R"({"data":{"Note":")" + std::string(9000, '9') + R"("}})", 400, "invalid_request"},
      {"POST", "/backend/userData/update", R"({"data":{"Note":"1","Coins":"999999"}})", 403, "server_only"},
      {"POST", "/backend/coins/add", R"({"amount":10})", 403, "server_only"},
      {"POST", "/backend/wheel/spin", R"({"kind":"both"})", 400, "invalid_request"},
      {"POST", "/backend/store/buyPack", R"({"pack":"Chats","index":1.5})", 400, "invalid_request"},
      {"POST", "/backend/store/buyPack", R"({"pack":"Chats","index":6})", 400, "invalid_request"},
      {"POST", "/backend/store/buyPack", R"({"pack":"Coins","index":0})", 400, "invalid_request"},
      {"POST", "/backend/rewards/video", R"({"reward":"garbage"})", 400, "invalid_reward"},
      {"POST", "/backend/ads/standin/reward", R"({"impressionId":"a b"})", 400, "invalid_request"},
      {"POST", "/backend/userData/get", R"({"keys":["Coins",7]})", 400, "invalid_request"},
      {"POST", "/backend/userData/get", R"({"accountId":"NOBODY"})", 404, "account_not_found"},
      {"POST", "/backend/displayName", R"({"displayName":"a\u0000b"})", 400, "invalid_display_name"},
      {"POST", "/backend/token", R"({"service":"wallet"})", 400, "invalid_request"},
      {"POST", "/backend/friends/add", R"({"accountId":"NOBODY"})", 404, "account_not_found"},
      {"GET", "/backend/userData/get", "", 405, "method_not_allowed"},
      {"POST", "/backend/no/such/thing", "{}", 404, "not_found"},
  };
  for (const auto& c : cases) {
    // send takes the method and the body as they are, which the GET row and the rows with broken
    // JSON need; ann's session is valid, so no row is refused for lack of one.
    const auto reply = send(c.method, c.path, c.body, ann.session);
    EXPECT_EQ(reply.status, c.status) << c.path << " " << c.body.substr(0, 60);
    EXPECT_EQ(reply.body.value("error", ""), c.error) << c.path << " " << c.body.substr(0, 60);
    EXPECT_FALSE(reply.body.value("message", "").empty()) << c.path;
  }
  // The balance is still the 100 ann began with, so neither the write that slipped "Coins" in
  // beside "Note" nor the call to coins/add had an effect.
  EXPECT_EQ(post("/backend/userData/get", {{"keys", {"Coins"}}}, ann.session).body["data"]["Coins"]["value"], "100");
}

TEST_F(Permissions, AnAccountHoldsABoundedNumberOfKeys) {
  const Player ann = guest("ann");
  // The server's own values of a new account count as well.
  const auto held = post("/backend/userData/get", {}, ann.session).body["data"].size();
  nlohmann::json data;
  for (std::size_t i = held; i < 100; ++i) data["k" + std::to_string(i)] = "v";
  ASSERT_EQ(post("/backend/userData/update", {{"data", data}}, ann.session).status, 200);
  // The account is full, so a single further key must be refused. The status is 409 because the
  // request itself is well formed and only the account's state stands against it.
  const auto over = post("/backend/userData/update", {{"data", {{"one-more", "v"}}}}, ann.session);
  EXPECT_EQ(over.status, 409);
  EXPECT_EQ(over.body["error"], "data_limit");
}

TEST_F(Permissions, PaidSpinsFromManyThreadsAreEachChargedAndPaidOnce) {
  // Every spin must succeed, so the balance has to last: 100000 coins leave 625 for each of the
  // 160 spins even if none wins anything.
  const Player ann = guestWithCoins("ann", 100000);
  constexpr int kThreads = 16;
  constexpr int kCalls = 10;
  std::atomic<long long> paid{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i) {
        const auto reply = post("/backend/wheel/spin", {{"kind", "paid"}}, ann.session);
        EXPECT_EQ(reply.status, 200) << reply.body.dump();
        // Sums the net change of each spin, which is negative when the prize is below the price.
        // The final balance must equal the start plus this sum, so a spin charged twice or a prize
        // lost between threads shows up as a difference.
        paid += reply.body.value("prize", 0) - reply.body.value("price", 0);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(coinsOf(ann), 100000 + paid.load());
  // 2 + 16 x 10 = 162 rows. Counting them catches a double booking whose amounts happen to cancel
  // out in the balance.
  EXPECT_EQ(books().ledger(ann.accountId, "Coins").size(), 2u + kThreads * kCalls) << "start, test grant, one row a spin";
  EXPECT_TRUE(books().auditBooks("Coins", 10).empty());
}

TEST_F(Permissions, BookedCoinsStayIn32BitsAndAPaidSpinNeedsItsPrice) {
  // This is 47 below the largest signed 32-bit number, 2147483647, so the share reward would go
  // past it. The booking is refused as a whole, not cut to fit, and the balance stays as it was.
  const Player rich = guestWithCoins("rich", 2147483600);
  const auto over = post("/backend/rewards/share", {}, rich.session);
  EXPECT_EQ(over.status, 409);
  EXPECT_EQ(over.body["error"], "coins_out_of_range");
  EXPECT_EQ(coinsOf(rich), 2147483600);

  // 299 coins do not cover a paid spin. A prize cannot make up for the missing coins, since the
  // price has to be there before the spin.
  const Player poor = guestWithCoins("poor", 299);
  const auto spin = post("/backend/wheel/spin", {{"kind", "paid"}}, poor.session);
  EXPECT_EQ(spin.status, 409);
  EXPECT_EQ(spin.body["error"], "coins_short");
  EXPECT_EQ(coinsOf(poor), 299);
}

TEST_F(Permissions, FriendsAreListedWithDisplayNamesAddedOnceAndRemoved) {
  const Player ann = guest("ann");
  const Player bob = guest("bob");
  const Player cy = guest("cy");
  // Bob's account id doubles as his display name, which gives the list check below a value known
  // to be his.
  ASSERT_EQ(post("/backend/displayName", {{"displayName", bob.accountId}}, bob.session).status, 200);
  EXPECT_EQ(post("/backend/friends/add", {{"accountId", bob.accountId}}, ann.session).body["added"], true);
  // Adding a friend again is no error: the reply says added false and the list keeps one entry.
  // Removing works the same way further down.
  EXPECT_EQ(post("/backend/friends/add", {{"accountId", bob.accountId}}, ann.session).body["added"], false);
  EXPECT_EQ(post("/backend/friends/add", {{"accountId", cy.accountId}}, ann.session).body["added"], true);
  EXPECT_EQ(post("/backend/friends/add", {{"accountId", ann.accountId}}, ann.session).body["error"], "cannot_befriend_self");

  // The checks go by position, with bob, who was added first, before cy. Asking for social friends
  // adds nobody here, as these are guest accounts.
  const auto list = post("/backend/friends/list", {{"includeSocial", true}}, ann.session).body["friends"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["accountId"], bob.accountId);
  EXPECT_EQ(list[0]["displayName"], bob.accountId);
  EXPECT_EQ(list[1]["accountId"], cy.accountId);

  EXPECT_EQ(post("/backend/friends/remove", {{"accountId", bob.accountId}}, ann.session).body["removed"], true);
  EXPECT_EQ(post("/backend/friends/remove", {{"accountId", bob.accountId}}, ann.session).body["removed"], false);
  EXPECT_EQ(post("/backend/friends/list", {}, ann.session).body["friends"].size(), 1u);
}

TEST_F(Permissions, SocialFriendsWhoPlayJoinTheListOnRequest) {
  // Logs in by two steps: the social service gives an access token for the user id, and the
  // backend exchanges that token for an account and a session.
  const auto login = [&](const char* userId) {
    const auto token = post("/social/login", {{"userId", userId}}).body["accessToken"]["token"].get<std::string>();
    const auto reply = post("/backend/login/social", {{"accessToken", token}, {"createAccount", true}});
    return Player{reply.body["accountId"], reply.body["sessionToken"]};
  };
  const Player ada = login("100001");
  const Player bruno = login("100002");  // a friend of ada in the test directory
  // The result is dropped because only the account's existence matters: it shows that playing
  // alone does not put somebody on ada's list.
  login("100006");                         // plays, but is no friend of ada

  // Social friends are not stored as added friends, so a plain request leaves them out and only
  // includeSocial brings them in.
  EXPECT_TRUE(post("/backend/friends/list", {}, ada.session).body["friends"].empty());
  const auto list = post("/backend/friends/list", {{"includeSocial", true}}, ada.session).body["friends"];
  ASSERT_EQ(list.size(), 1u) << list.dump();
  EXPECT_EQ(list[0]["accountId"], bruno.accountId);
  EXPECT_EQ(list[0]["social"], true);
}

TEST_F(Permissions, ServiceTokensAreForTheCallerAndTheNamedServiceOnly) {
  const Player ann = guest("ann");
  const auto reply = post("/backend/token", {{"service", "chat"}}, ann.session);
  ASSERT_EQ(reply.status, 200);
  // Verifies with the server's own key, so the refusal for "rooms" below comes from the service
  // named in the token and not from its signature.
  const ServiceTokens verifier(key_);
  const std::string token = reply.body["token"];
  EXPECT_EQ(verifier.verify("chat", token), ann.accountId);
  EXPECT_FALSE(verifier.verify("rooms", token));
  // Sessions and service tokens are signed with the same key; the service name alone keeps a chat
  // token from being used as a session.
  EXPECT_EQ(post("/backend/userData/get", {}, token).status, 401) << "a chat token is no session";
}

}  // namespace
}  // namespace quorvana::server::testing
