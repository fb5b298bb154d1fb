// End to end with money: a private match between two `quorvana bot` processes that log in
// through the wallet's form, against the reference wallet of a real quorvana-server. The stake
// is reported to the wallet once by each (match setup only), the game's server books stake and
// prize, and the winner's report names the match the server reported to the wallet with the
// prize's claim code only the winner was told, so each wallet balance moves by exactly one
// stake, and the winner's by the pot once; the loser cannot claim it.
#include <gtest/gtest.h>
#include "e2e/BotLog.h"
#include "e2e/E2eProcesses.h"
#include "platform/core/World.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/NetBackend.h"
#include "platform/net/NetLoop.h"

namespace quorvana::testing {
namespace {

constexpr double kMatchBound = 400.0;  // wall seconds for a private match of two at time scale 8

// Runs `quorvana-server ARGS...` to its end (at most 20 s); its exit code, or -1.
int runServerCommand(const std::vector<std::string>& args) {
  ChildProcess command;
  std::vector<std::string> argv{QUORVANA_SERVER_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  command.start(argv, "/dev/null", "/dev/null");
  const auto code = command.wait(20);
  return code ? *code : -1;
}

// One HTTP client of the test's own: the wallet's form calls and the backend's registration.
struct Outside {
  World world;
  NetLoop loop;
  CurlHttpClient http{world};

  // Waits (bounded) for `done`, stepping the world that delivers the answers.
  bool wait(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
      world.frame(0.01);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
  HttpResponse post(const std::string& url, const FormFields& fields) {
    std::optional<HttpResponse> answer;
    http.postForm(url, fields, [&](const HttpResponse& r) { answer = r; });
    wait([&] { return answer.has_value(); });
    return answer.value_or(HttpResponse{true, false, 0, "no answer", ""});
  }
  // The last element of a wallet list reply (["Login Success",...,"SESSION"]), or "".
  static std::string lastElement(const std::string& body) {
    const auto end = body.rfind('"'), start = end == std::string::npos ? end : body.rfind('"', end - 1);
    return start == std::string::npos ? std::string() : body.substr(start + 1, end - start - 1);
  }
  std::string session(const std::string& wallet, const std::string& email) {
    return lastElement(post(wallet + "/api/Login", {{"email", email}, {"password", "secret123"}}).body);
  }
  long balance(const std::string& wallet, const std::string& email) {
    const auto reply = post(wallet + "/api/getbalance", {{"playerid", ""}, {"session", session(wallet, email)}});
    return reply.status == 200 ? std::atol(lastElement(reply.body).c_str()) : -1;
  }
};

class WalletMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    server_ = std::make_unique<ServerRun>(folder_ / "data", folder_ / "server.log",
                                          std::vector<std::string>{"--wallet-listen", "127.0.0.1:0"});
    ASSERT_GT(server_->start(), 0) << readFile(folder_ / "server.log");
    // The wallet's address from its own "listening" line, after the game's.
    const std::string log = readFile(folder_ / "server.log"), marker = "event=listening address=127.0.0.1:";
    for (auto at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
      const int port = std::atoi(log.c_str() + at + marker.size());
      if (port != server_->port()) wallet_ = "http://127.0.0.1:" + std::to_string(port);
    }
  }
  void TearDown() override {
    server_.reset();
    if (!HasFailure()) std::filesystem::remove_all(folder_);
  }
  // A wallet player and a game account of one e-mail, with `coins` deposited and approved.
  void account(const std::string& email, const std::string& mobile, int coins) {
    const auto made = outside_.post(wallet_ + "/api/newPlayer", {{"email", email}, {"username", "Wal"}, {"password", "secret123"},
                                                                 {"mobile", mobile}, {"usereferalcode ", ""}});
    ASSERT_EQ(made.status, 200) << made.body;
    NetBackend backend(outside_.loop, outside_.world, server_->url());
    std::optional<BackendResult> registered;
    backend.registerUser(email, "secret123", [&](BackendResult r, LoginResult) { registered = r; });
    ASSERT_TRUE(outside_.wait([&] { return registered.has_value(); }));
    ASSERT_TRUE(registered->ok) << registered->error;
    const auto deposit = outside_.post(wallet_ + "/api/deposite",
                                       {{"playerid", ""}, {"amount", std::to_string(coins)}, {"walletaddress", "addr"},
                                        {"accounttype", "Bank"}, {"Transionno", "TX-" + mobile}, {"requestid", "deposit-" + mobile},
                                        {"session", outside_.session(wallet_, email)}});
    ASSERT_EQ(deposit.status, 200) << deposit.body;
    const std::string request = deposit.body.substr(std::string("Deposit request ").size());
    ASSERT_EQ(runServerCommand({"wallet", "approve", std::to_string(std::atol(request.c_str())), "--data", (folder_ / "data").string()}), 0);
    ASSERT_EQ(outside_.balance(wallet_, email), coins);
  }
  std::vector<std::string> botArgs(const std::string& email, std::vector<std::string> more) const {
    std::vector<std::string> args{"--wallet", wallet_, "--wallet-login", "--email", email, "--password", "secret123",
                                  "--stake", "500", "--time-scale", "8"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  std::filesystem::path folder_;
  std::unique_ptr<ServerRun> server_;
  std::string wallet_;
  Outside outside_;
};

TEST_F(WalletMatch, APrivateMatchChargesHostAndJoinerOneStakeEachAndPaysTheWinnerOnce) {
  ASSERT_FALSE(wallet_.empty()) << "the wallet service did not start";
  account("host@example.org", "0123456780", 5000);
  account("joiner@example.org", "0123456781", 5000);
  BotRun host(folder_, "host"), joiner(folder_, "joiner");
  host.start(server_->url(), botArgs("host@example.org", {"--private", "host"}));
  nlohmann::json room;
  for (int i = 0; i < 1200 && room.is_null(); ++i) {
    for (const auto& line : host.matches())
      if (line.is_object() && line.value("event", "") == "privateRoom") room = line;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(room.is_null()) << host.err();
  joiner.start(server_->url(), botArgs("joiner@example.org", {"--private", room.value("code", "")}));
  for (BotRun* bot : {&host, &joiner}) {
    const auto code = bot->wait(kMatchBound);
    ASSERT_TRUE(code) << bot->name() << " did not finish\n" << bot->err();
    EXPECT_EQ(*code, 0) << bot->name() << ": " << bot->err();
  }
  nlohmann::json played;
  for (const auto& line : host.matches())
    if (line.is_object() && line.contains("order")) played = line;
  ASSERT_FALSE(played.is_null()) << readFile(folder_ / "host.out");
  ASSERT_EQ(played["order"].size(), 2u);
  const long hostCoins = outside_.balance(wallet_, "host@example.org");
  const long joinerCoins = outside_.balance(wallet_, "joiner@example.org");
  const auto hostIds = valuesAfter(host.log(), "Logged in as ");
  ASSERT_FALSE(hostIds.empty());
  const bool hostWon = played["order"][0] == hostIds.back();
  EXPECT_EQ(hostCoins, hostWon ? 5500 : 4500) << "the host's wallet: one stake, and the pot if he won";
  EXPECT_EQ(joinerCoins, hostWon ? 4500 : 5500) << "the joiner's wallet";
  // The game's server booked the same match in the backend (both accounts began at 5000 there
  // too): the host's device shows its figure.
  EXPECT_EQ(played["coinsAfter"].get<int>(), hostWon ? 5500 : 4500);
  const std::string log = readFile(folder_ / "server.log");
  auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("event=wallet_stake"), 2u) << "the stake reported once per player";
  EXPECT_EQ(count("event=wallet_prize"), 1u) << "the prize claimed once";
  // The loser holds the match's reference and a session of his own, but not the code the
  // server sent only to the winner: his claim of the prize is refused and moves nothing.
  const auto references = valuesAfter(log, "reference=");
  ASSERT_FALSE(references.empty());
  const std::string match = references.back().substr(0, references.back().find(' '));
  const std::string loser = hostWon ? "joiner@example.org" : "host@example.org";
  for (const auto& [code, status] : std::vector<std::pair<std::string, int>>{{"", 400}, {std::string(32, 'a'), 404}}) {
    const auto claim = outside_.post(wallet_ + "/api/WiningLevel",
                                     {{"id", ""}, {"amount", "500"}, {"mode", "5"}, {"prize", "1000"},
                                      {"match", match}, {"code", code}, {"requestid", "steal" + std::to_string(status)},
                                      {"session", outside_.session(wallet_, loser)}});
    EXPECT_EQ(claim.status, status) << claim.body;
  }
  EXPECT_EQ(outside_.balance(wallet_, loser), 4500) << "the loser's claim moved nothing";
}

}  // namespace
}  // namespace quorvana::testing
