// The reference wallet's endpoints called as the network layer calls them: the list replies the
// client reads, the input rules, refusals with 4xx and their text, stakes, prizes, shop debits,
// pending deposits and withdrawals decided by the operator's command, and a ledger that always
// explains every balance.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "server/backend/BackendApi.h"
#include "server/net/Log.h"
#include "server/store/TempDir.h"
#include "support/StoreImplementations.h"
#include "server/wallet/WalletCommand.h"
#include "server/wallet/WalletService.h"
#include "server/wallet/WalletStore.h"

namespace quorvana::server::wallet {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string encode(const Fields& fields) {
  auto escape = [](const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
        out += static_cast<char>(c);
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
      }
    }
    return out;
  };
  std::string body;
  for (const auto& [name, value] : fields) body += (body.empty() ? "" : "&") + escape(name) + "=" + escape(value);
  return body;
}

struct Wallet : ::testing::TestWithParam<testing::StoreImplementation> {
  testing::TempDir dir;
  std::unique_ptr<WalletService> service;

  void SetUp() override {
    net::setLogLevel(net::LogLevel::Warn);
    std::string error;
    const std::string url = GetParam().url(dir.path());
    ASSERT_FALSE(url.empty());
    auto store = WalletStore::open(url, dir.path(), error);
    ASSERT_TRUE(store) << error;
    service = std::make_unique<WalletService>(std::move(store), 2);
  }

  HttpResponse post(const std::string& path, const Fields& fields) {
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.body = encode(fields);
    return service->handle(request);
  }
  // Registers a player and returns his id text.
  std::string registerPlayer(const std::string& email, const std::string& name, const std::string& mobile) {
    const auto reply = post("/api/newPlayer", {{"email", email}, {"username", name}, {"password", "secret1"},
                                               {"mobile", mobile}, {"usereferalcode ", ""}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    const auto comma = reply.body.rfind(",\"");
    return reply.body.substr(comma + 2, reply.body.size() - comma - 4);
  }
  std::string balance(const std::string& id) { return post("/api/getbalance", {{"playerid", id}}).body; }
  void give(const std::string& id, int amount) {
    ASSERT_EQ(post("/api/deposite", {{"playerid", id}, {"amount", std::to_string(amount)}, {"walletaddress", "w"},
                                     {"accounttype", "Bank"}, {"Transionno", "T"}}).status, 200);
    const auto requests = service->store().requests(true);
    ASSERT_FALSE(requests.empty());
    ASSERT_EQ(service->store().approve(requests.back().id), Decision::Done);
  }
  int command(const std::vector<std::string>& words, std::string* output = nullptr) {
    std::ostringstream out, err;
    const int code = runWalletCommand(words, service->store(), out, err);
    if (output) *output = out.str() + err.str();
    return code;
  }
  // Every balance equals the sum of its ledger lines, and no line ever left one below 0.
  void expectLedgerExplainsBalances() {
    std::map<std::int64_t, std::int64_t> sums;
    for (const auto& line : service->store().ledger()) {
      sums[line.playerId] += line.delta;
      EXPECT_EQ(line.balanceAfter, sums[line.playerId]) << line.kind;
      EXPECT_GE(line.balanceAfter, 0);
    }
    for (const auto& [id, sum] : sums) EXPECT_EQ(service->store().player(id)->balance, sum);
  }
};

TEST_P(Wallet, RegistrationAndLoginAnswerInTheListFormWithAnEmptyPasswordAndIdsFromOne) {
  EXPECT_EQ(post("/api/newPlayer", {{"email", "Ann@Example.com"}, {"username", "Ann"}, {"password", "secret1"},
                                    {"mobile", "0123456789"}, {"usereferalcode ", "FRIEND"}}).body,
            R"(["Record Save","Ann","0123456789","1"])");
  EXPECT_EQ(registerPlayer("bob@example.com", "Bob", "0987654321"), "2");

  const auto login = post("/api/Login", {{"email", "ann@example.com"}, {"password", "secret1"}});
  EXPECT_EQ(login.status, 200);
  EXPECT_EQ(login.body, R"(["Login Success","1","Ann","0123456789","ann@example.com",""])");
  for (const auto& [email, password] : std::vector<std::pair<std::string, std::string>>{
           {"ann@example.com", "wrong!1"}, {"nobody@example.com", "secret1"}, {"", ""}}) {
    const auto refused = post("/api/Login", {{"email", email}, {"password", password}});
    EXPECT_EQ(refused.status, 401) << email;
    EXPECT_EQ(refused.body, R"(["User not found","","","","",""])");
  }
  EXPECT_EQ(balance("1"), R"(["balance","0"])");
}

TEST_P(Wallet, RepeatedWrongPasswordsAreHeldOffForAWhile) {
  registerPlayer("ann@example.com", "Ann", "0123456789");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(post("/api/Login", {{"email", "ann@example.com"}, {"password", "guess" + std::to_string(i)}}).status, 401);
  const auto held = post("/api/Login", {{"email", "ann@example.com"}, {"password", "secret1"}});
  EXPECT_EQ(held.status, 429);
  EXPECT_EQ(held.body.rfind("[\"Too many attempts; try again in ", 0), 0u) << held.body;
  ASSERT_EQ(held.headers.size(), 1u);
  EXPECT_EQ(held.headers[0].first, "Retry-After");
}

TEST_P(Wallet, RegistrationRefusesWhatTheGameAccountOrTheListRepliesCannotHold) {
  registerPlayer("ann@example.com", "Ann", "0123456789");
  struct Case {
    const char* email;
    const char* name;
    const char* password;
    const char* mobile;
    int status;
  };
  for (const Case& c : std::vector<Case>{{"not-an-address", "Eve", "secret1", "5555555555", 400},
                                         {"eve@example.com", "", "secret1", "5555555555", 400},
                                         {"eve@example.com", "Eve,Lee", "secret1", "5555555555", 400},
                                         {"eve@example.com", "Eve\"", "secret1", "5555555555", 400},
                                         {"eve@example.com", "Eve", "short", "5555555555", 400},
                                         {"eve@example.com", "Eve", "secret1", "555555555", 400},
                                         {"eve@example.com", "Eve", "secret1", "555,555555", 400},
                                         {"\"eve\"@example.com", "Eve", "secret1", "5555555555", 400},
                                         {"ANN@example.com", "Eve", "secret1", "5555555555", 409},
                                         {"eve@example.com", "Eve", "secret1", "0123456789", 409}}) {
    const auto reply = post("/api/newPlayer", {{"email", c.email}, {"username", c.name}, {"password", c.password},
                                               {"mobile", c.mobile}, {"usereferalcode ", ""}});
    EXPECT_EQ(reply.status, c.status) << c.email << " " << c.name << " " << c.mobile;
    if (c.status == 400) {
      EXPECT_EQ(reply.body, R"(["Invalid input specified","","",""])");
    }
  }
  EXPECT_FALSE(service->store().player(2).has_value());
}

TEST_P(Wallet, UnknownOrMissingIdsAreRefusedWith404) {
  registerPlayer("ann@example.com", "Ann", "0123456789");
  for (const std::string id : {"0", "", "abc", "-1", "99", "1.0", "99999999999999999999"}) {
    for (const auto& [path, idField] : std::vector<std::pair<std::string, std::string>>{
             {"/api/getbalance", "playerid"}, {"/api/TwoPlayer", "id"}, {"/api/leavelevel", "id"},
             {"/api/WiningLevel", "id"}, {"/api/ShopHistory", "userid"}}) {
      const auto reply = post(path, {{idField, id}, {"amount", "0"}, {"mode", "2"}, {"gamemode", "2"}, {"item", "x"}});
      EXPECT_EQ(reply.status, 404) << path << " id " << id;
      EXPECT_EQ(reply.body, "User not found");
    }
  }
  HttpRequest get;
  get.method = "GET";
  get.path = "/api/getbalance";
  EXPECT_EQ(service->handle(get).status, 405);
  get.method = "POST";
  get.path = "/api/nothing";
  EXPECT_EQ(service->handle(get).status, 404);
}

TEST_P(Wallet, StakesPrizesAndShopPurchasesMoveTheBalanceAndNeverBelowZero) {
  const std::string id = registerPlayer("ann@example.com", "Ann", "0123456789");
  give(id, 1000);
  EXPECT_EQ(post("/api/TwoPlayer", {{"id", id}, {"amount", "400"}, {"gamemode", "2"}}).status, 200);
  EXPECT_EQ(post("/api/FourPlayer", {{"id", id}, {"amount", "700"}, {"gamemode", "4"}}).status, 409);
  EXPECT_EQ(post("/api/FourPlayer", {{"id", id}, {"amount", "700"}, {"gamemode", "4"}}).body, "Insufficient balance");
  EXPECT_EQ(balance(id), R"(["balance","600"])");
  // The win report pays its "prize" and nothing else; without one it pays nothing.
  EXPECT_EQ(post("/api/WiningLevel", {{"id", id}, {"amount", "400"}, {"mode", "2"}, {"prize", "800"}}).status, 200);
  EXPECT_EQ(post("/api/WiningLevel", {{"id", id}, {"amount", "400"}, {"mode", "2"}}).status, 200);
  EXPECT_EQ(post("/api/WiningLevel", {{"id", id}, {"amount", "400"}, {"mode", "2"}, {"prize", "-5"}}).status, 400);
  EXPECT_EQ(balance(id), R"(["balance","1400"])");
  EXPECT_EQ(post("/api/ShopHistory", {{"userid", id}, {"item", "Greetings"}, {"amount", "1 000"}}).status, 200);
  EXPECT_EQ(post("/api/ShopHistory", {{"userid", id}, {"item", "Big"}, {"amount", "250 000"}}).status, 409);
  EXPECT_EQ(post("/api/ShopHistory", {{"userid", id}, {"item", "Odd"}, {"amount", "1  000"}}).status, 400);
  EXPECT_EQ(post("/api/leavelevel", {{"id", id}, {"mode", "2"}}).status, 200);
  EXPECT_EQ(balance(id), R"(["balance","400"])");
  expectLedgerExplainsBalances();
}

TEST_P(Wallet, DepositsAndWithdrawalsWaitForTheOperator) {
  const std::string id = registerPlayer("ann@example.com", "Ann", "0123456789");
  ASSERT_EQ(post("/api/deposite", {{"playerid", id}, {"amount", "500"}, {"walletaddress", "addr"},
                                   {"accounttype", "Bank"}, {"Transionno", "TX-9"}}).status, 200);
  EXPECT_EQ(post("/api/deposite", {{"playerid", id}, {"amount", "0"}, {"walletaddress", "addr"},
                                   {"accounttype", "Bank"}, {"Transionno", "TX-9"}}).status, 400);
  EXPECT_EQ(balance(id), R"(["balance","0"])") << "nothing before approval";
  std::string listing;
  EXPECT_EQ(command({"list"}, &listing), 0);
  EXPECT_NE(listing.find("1\tdeposit\tplayer 1\t500\tpending"), std::string::npos) << listing;
  EXPECT_EQ(command({"approve", "1"}), 0);
  EXPECT_EQ(command({"approve", "1"}), 1) << "decided once";
  EXPECT_EQ(command({"reject", "7"}), 1);
  EXPECT_EQ(command({"approve", "x"}), 2);
  EXPECT_EQ(command({"frobnicate"}), 2);
  EXPECT_EQ(balance(id), R"(["balance","500"])");

  // A withdrawal holds its amount at once; a rejected one gives it back, an approved one keeps it.
  EXPECT_EQ(post("/api/withdraw", {{"playerid", id}, {"amount", "600"}, {"walletaddress", "a"}, {"accounttype", "Bank"}}).status, 409);
  ASSERT_EQ(post("/api/withdraw", {{"playerid", id}, {"amount", "200"}, {"walletaddress", "a"}, {"accounttype", "Bank"}}).status, 200);
  ASSERT_EQ(post("/api/withdraw", {{"playerid", id}, {"amount", "100"}, {"walletaddress", "a"}, {"accounttype", "Bank"}}).status, 200);
  EXPECT_EQ(balance(id), R"(["balance","200"])");
  EXPECT_EQ(command({"reject", "2"}), 0);
  EXPECT_EQ(command({"approve", "3"}), 0);
  EXPECT_EQ(balance(id), R"(["balance","400"])");
  EXPECT_EQ(command({"list"}, &listing), 0);
  EXPECT_EQ(listing, "no pending requests\n");

  // The whole balance can be withdrawn, and not a coin more.
  EXPECT_EQ(post("/api/withdraw", {{"playerid", id}, {"amount", "401"}, {"walletaddress", "a"}, {"accounttype", "Bank"}}).status, 409);
  EXPECT_EQ(post("/api/withdraw", {{"playerid", id}, {"amount", "400"}, {"walletaddress", "a"}, {"accounttype", "Bank"}}).status, 200);
  EXPECT_EQ(balance(id), R"(["balance","0"])");
  expectLedgerExplainsBalances();
}

TEST_P(Wallet, ATransferNeedsAKnownReceiverAnotherPlayerAndAWholeAmountAboveZero) {
  const std::string ann = registerPlayer("ann@example.com", "Ann", "0123456789");
  const std::string bob = registerPlayer("bob@example.com", "Bob", "0987654321");
  give(ann, 100);
  struct Case {
    std::string receiver, amount;
    int status;
    std::string body;
  };
  for (const Case& c : std::vector<Case>{{"5555555555", "10", 404, "This User Not Found Please Enter Vaild Number"},
                                         {"0123456789", "10", 400, "A transfer needs another player"},
                                         {"0987654321", "0", 400, "Amount must be a whole number above 0"},
                                         {"0987654321", "1.5", 400, "Amount must be a whole number above 0"},
                                         {"0987654321", "-10", 400, "Amount must be a whole number above 0"},
                                         {"0987654321", "101", 409, "Insufficient balance"},
                                         {"0987654321", "60", 200, "Transfer Successful"}}) {
    const auto reply = post("/api/transferbalance", {{"playerid", ann}, {"amount", c.amount}, {"walletaddress", c.receiver}});
    EXPECT_EQ(reply.status, c.status) << c.receiver << " " << c.amount;
    EXPECT_EQ(reply.body, c.body);
  }
  EXPECT_EQ(balance(ann), R"(["balance","40"])");
  EXPECT_EQ(balance(bob), R"(["balance","60"])");

  // A receiver who cannot take it: the sender's half is undone with it.
  give(bob, 2'000'000'000 - 60);
  const auto full = post("/api/transferbalance", {{"playerid", ann}, {"amount", "10"}, {"walletaddress", "0987654321"}});
  EXPECT_EQ(full.status, 409);
  EXPECT_EQ(full.body, "The balance would pass its limit");
  EXPECT_EQ(balance(ann), R"(["balance","40"])");
  EXPECT_EQ(balance(bob), R"(["balance","2000000000"])");
  expectLedgerExplainsBalances();
}

INSTANTIATE_TEST_SUITE_P(AllStores, Wallet, ::testing::ValuesIn(testing::kStoreImplementations), testing::storeName);

}  // namespace
}  // namespace quorvana::server::wallet
