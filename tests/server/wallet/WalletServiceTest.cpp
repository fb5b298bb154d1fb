// The reference wallet's endpoints called as the network layer calls them: the list replies the
// client reads, the input rules, refusals with 4xx and their text, sessions instead of bare ids,
// request ids that apply a money call once, stakes, prizes only for reported matches, shop
// debits, pending deposits and withdrawals decided by the operator's command, and a ledger that
// always explains every balance.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <sstream>

#include "server/backend/BackendApi.h"
#include "server/net/Log.h"
#include "server/store/TempDir.h"
#include "support/StoreImplementations.h"
#include "server/wallet/WalletCommand.h"
#include "server/wallet/WalletRules.h"
#include "server/wallet/WalletService.h"
#include "server/wallet/WalletStore.h"

namespace quorvana::server::wallet {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Builds a form body by percent-encoding names and values, with a space as %20 rather than a plus.
// The field name "usereferalcode " therefore keeps its trailing space as "usereferalcode%20", and
// the price "1 000" travels as "1%20000".
std::string encode(const Fields& fields) {
  auto escape = [](const std::string& text) {
    std::string out;
    // Unsigned, because a negative char is not a valid argument for isalnum and would print as
    // more than two hex digits.
    for (unsigned char c : text) {
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
        out += static_cast<char>(c);
      } else {
        // Room for the percent sign, two digits and the terminating null.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
      }
    }
    return out;
  };
  std::string body;
  // The separator goes in front of a pair only when something precedes it, so two fields give
  // "a=1&b=2" and no fields give an empty body.
  for (const auto& [name, value] : fields) body += (body.empty() ? "" : "&") + escape(name) + "=" + escape(value);
  return body;
}

// Calls the service directly, without a socket. The folder is declared before the service, so it
// is destroyed after it and the store is closed before its files are removed.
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
    // The service takes over the store, so tests reach it through service->store() and see the
    // same data as the endpoints.
    service = std::make_unique<WalletService>(std::move(store), 2);
  }

  // Sends exactly the given fields. Tests about a missing, forged or foreign session, or a missing
  // request id, have to use this, because post() would add the right ones.
  HttpResponse send(const std::string& path, const Fields& fields) {
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.body = encode(fields);
    return service->handle(request);
  }
  // As the game's client calls: with the session of the player the id field names (when he
  // logged in) and, for a money call without one, a request id of its own.
  HttpResponse post(const std::string& path, Fields fields) {
    // The loop only looks at the fields: whether a request id is there already, and which player
    // is named under any of the three id names the endpoints use.
    bool hasRequestId = false;
    std::string named;
    for (const auto& [name, value] : fields) {
      if (name == "requestid") hasRequestId = true;
      if (name == "playerid" || name == "id" || name == "userid") named = value;
    }
    // The count check keeps operator[] from adding an empty session for an id that never logged
    // in. Such a call goes out without a session.
    if (sessions.count(named)) fields.emplace_back("session", sessions[named]);
    // The four excluded paths move no money. Any other path gets a fresh id, "r1", "r2" and so on,
    // so two equal calls count as two requests unless the test passes a requestid itself.
    const bool money = path != "/api/getbalance" && path != "/api/leavelevel" && path != "/api/Login" && path != "/api/newPlayer";
    if (money && !hasRequestId) fields.emplace_back("requestid", "r" + std::to_string(++requestCount));
    return send(path, fields);
  }
  // The list reply's elements (no element holds a comma or a quote).
  static std::vector<std::string> elements(const std::string& body) {
    std::vector<std::string> out;
    // Cuts off the brackets and then the quotes of each part: ["balance","0"] becomes balance and
    // 0. An empty element is two quotes and becomes an empty string, so positions stay right.
    std::stringstream list(body.substr(1, body.size() - 2));
    for (std::string element; std::getline(list, element, ',');) out.push_back(element.substr(1, element.size() - 2));
    return out;
  }
  // Registers a player, logs him in and returns his id text.
  std::string registerPlayer(const std::string& email, const std::string& name, const std::string& mobile) {
    const auto reply = post("/api/newPlayer", {{"email", email}, {"username", name}, {"password", "secret1"},
                                               {"mobile", mobile}, {"usereferalcode ", ""}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    // The registration reply carries the id as its fourth element. at() throws on a shorter reply,
    // which fails the test instead of reading past the end.
    const std::string id = elements(reply.body).at(3);
    const auto login = elements(post("/api/Login", {{"email", email}, {"password", "secret1"}}).body);
    EXPECT_EQ(login.at(1), id);
    // From here on post() attaches this session by itself whenever a field names this id.
    sessions[id] = login.at(5);
    return id;
  }
  std::map<std::string, std::string> sessions;  // player id -> session
  // A plain int, so threads calling post() at the same time must bring their own requestid.
  int requestCount = 0;
  std::string balance(const std::string& id) { return post("/api/getbalance", {{"playerid", id}}).body; }
  // Deposits and then approves as the operator would, so the money also appears in the ledger. It
  // approves the last pending request and relies on that being the deposit just made. A failed
  // check here leaves only this helper, not the test that called it.
  void give(const std::string& id, int amount) {
    ASSERT_EQ(post("/api/deposite", {{"playerid", id}, {"amount", std::to_string(amount)}, {"walletaddress", "w"},
                                     {"accounttype", "Bank"}, {"Transionno", "T"}}).status, 200);
    const auto requests = service->store().requests(true);
    ASSERT_FALSE(requests.empty());
    ASSERT_EQ(service->store().approve(requests.back().id), Decision::Done);
  }
  // Runs the operator's command on the service's own store. Both streams are joined in the output,
  // so a test needn't know which one a message went to. The tests expect 0 for success, 1 for a
  // request that can't be decided and 2 for words the command doesn't understand.
  int command(const std::vector<std::string>& words, std::string* output = nullptr) {
    std::ostringstream out, err;
    const int code = runWalletCommand(words, service->store(), out, err);
    if (output) *output = out.str() + err.str();
    return code;
  }
  // Every balance equals the sum of its ledger lines, and no line ever left one below 0.
  void expectLedgerExplainsBalances() {
    // Replays the ledger in order with a running sum for each player, starting at 0. A missing,
    // doubled or misplaced line shows up at the first balanceAfter that differs from the sum.
    std::map<std::int64_t, std::int64_t> sums;
    for (const auto& line : service->store().ledger()) {
      sums[line.playerId] += line.delta;
      EXPECT_EQ(line.balanceAfter, sums[line.playerId]) << line.kind;
      EXPECT_GE(line.balanceAfter, 0);
    }
    // Covers only players who have ledger lines. One without any isn't compared here.
    for (const auto& [id, sum] : sums) EXPECT_EQ(service->store().player(id)->balance, sum);
  }
};

TEST_P(Wallet, RegistrationAndLoginAnswerInTheListFormWithASessionAndRandomIds) {
  // Registered with capitals in the address but logged in below in lower case, and the login reply
  // shows the lower-case form, so the case of an address must not matter.
  const auto saved = post("/api/newPlayer", {{"email", "Ann@Example.com"}, {"username", "Ann"}, {"password", "secret1"},
                                             {"mobile", "0123456789"}, {"usereferalcode ", "FRIEND"}});
  const auto record = elements(saved.body);
  ASSERT_EQ(record.size(), 4u);
  // rfind with position 0 tests for a prefix. The id that follows is random and can't be compared
  // as fixed text.
  EXPECT_EQ(saved.body.rfind(R"(["Record Save","Ann","0123456789",")", 0), 0u) << saved.body;
  const std::string ann = record[3];
  EXPECT_GT(std::stoll(ann), 0);
  EXPECT_NE(registerPlayer("bob@example.com", "Bob", "0987654321"), ann);

  const auto login = post("/api/Login", {{"email", "ann@example.com"}, {"password", "secret1"}});
  EXPECT_EQ(login.status, 200);
  const auto fields = elements(login.body);
  ASSERT_EQ(fields.size(), 6u);
  EXPECT_EQ(login.body.rfind(R"(["Login Success",")" + ann + R"(","Ann","0123456789","ann@example.com",")", 0), 0u);
  EXPECT_NE(fields[5], "secret1") << "the last element is the session, never the password";
  EXPECT_FALSE(fields[5].empty());
  // A wrong password, an unknown address and empty input must give the same status and text, so
  // that the reply doesn't reveal which addresses are registered.
  for (const auto& [email, password] : std::vector<std::pair<std::string, std::string>>{
           {"ann@example.com", "wrong!1"}, {"nobody@example.com", "secret1"}, {"", ""}}) {
    const auto refused = post("/api/Login", {{"email", email}, {"password", password}});
    EXPECT_EQ(refused.status, 401) << email;
    EXPECT_EQ(refused.body, R"(["User not found","","","","",""])");
  }
  // This player didn't go through registerPlayer(), so the session has to be stored by hand before
  // balance() can use it.
  sessions[ann] = fields[5];
  EXPECT_EQ(balance(ann), R"(["balance","0"])");
}

TEST_P(Wallet, RepeatedWrongPasswordsAreHeldOffForAWhile) {
  registerPlayer("ann@example.com", "Ann", "0123456789");
  // Five wrong guesses are still answered as plain failures with 401. The hold shows from the
  // sixth attempt.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(post("/api/Login", {{"email", "ann@example.com"}, {"password", "guess" + std::to_string(i)}}).status, 401);
  // The password is right this time and is still held off, so a guesser can't learn during the
  // wait that he has hit it.
  const auto held = post("/api/Login", {{"email", "ann@example.com"}, {"password", "secret1"}});
  EXPECT_EQ(held.status, 429);
  // Only the start is compared, because the remaining time varies.
  EXPECT_EQ(held.body.rfind("[\"Too many attempts; try again in ", 0), 0u) << held.body;
  ASSERT_EQ(held.headers.size(), 1u);
  EXPECT_EQ(held.headers[0].first, "Retry-After");
}

TEST_P(Wallet, RegistrationRefusesWhatTheGameAccountOrTheListRepliesCannotHold) {
  // Takes the address and the mobile number that the two 409 rows below collide with.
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
  // None of the refused rows may have left a player behind.
  EXPECT_EQ(service->store().playerByEmail("eve@example.com"), std::nullopt);
}

// A call names its player by the session the login gave: an id alone, another player's id or a
// forged session opens nothing.
TEST_P(Wallet, ACallWithoutTheSessionOfItsPlayerIsRefused) {
  const std::string ann = registerPlayer("ann@example.com", "Ann", "0123456789");
  const std::string bob = registerPlayer("bob@example.com", "Bob", "0987654321");
  // With money in the account, a withdrawal or stake that slipped through would show in the
  // balance checked at the end.
  give(ann, 1000);
  // The endpoints name the player's id differently, so each path is paired with its own field
  // name.
  const std::vector<std::pair<std::string, std::string>> calls{
      {"/api/getbalance", "playerid"}, {"/api/TwoPlayer", "id"}, {"/api/leavelevel", "id"},
      {"/api/WiningLevel", "id"}, {"/api/ShopHistory", "userid"}, {"/api/withdraw", "playerid"}};
  for (const auto& [path, idField] : calls) {
    // One form holds the fields for the different calls, so that a refusal comes from the session
    // and not from a missing field.
    const Fields form{{"amount", "10"}, {"mode", "2"}, {"gamemode", "2"}, {"item", "x"}, {"walletaddress", "a"},
                      {"accounttype", "Bank"}, {"requestid", "q1"}};
    auto withId = [&](const std::string& id) {
      Fields fields = form;
      fields.emplace_back(idField, id);
      return fields;
    };
    // A real id, 0 and an empty id get the same 401, so the answer doesn't tell whether a player
    // exists.
    for (const std::string& id : {ann, std::string("0"), std::string("")}) {
      EXPECT_EQ(send(path, withId(id)).status, 401) << path << " without a session, id " << id;
    }
    Fields forged = withId(ann);
    // Keeps the length and all but the last two characters of a real session, so only a check of
    // the whole text can refuse it.
    forged.emplace_back("session", sessions[ann].substr(0, sessions[ann].size() - 2) + "xx");
    EXPECT_EQ(send(path, forged).status, 401) << path << " forged";
    Fields foreign = withId(ann);
    // Bob's session is genuine but belongs to someone else, which gives 403 instead of the 401 for
    // a session that proves nothing.
    foreign.emplace_back("session", sessions[bob]);
    EXPECT_EQ(send(path, foreign).status, 403) << path << " with another player's session";
  }
  EXPECT_EQ(balance(ann), R"(["balance","1000"])");
  // The method and the path are judged before the session: neither request carries one, yet they
  // get 405 and 404 instead of 401.
  HttpRequest get;
  get.method = "GET";
  get.path = "/api/getbalance";
  EXPECT_EQ(service->handle(get).status, 405);
  get.method = "POST";
  get.path = "/api/nothing";
  EXPECT_EQ(service->handle(get).status, 404);
}

// The balance runs 1000, 600 after the stake, 1400 after the second deposit and 400 after the
// purchase. The refused calls and the left level don't change it.
TEST_P(Wallet, StakesAndShopPurchasesMoveTheBalanceAndNeverBelowZero) {
  const std::string id = registerPlayer("ann@example.com", "Ann", "0123456789");
  give(id, 1000);
  EXPECT_EQ(post("/api/TwoPlayer", {{"id", id}, {"amount", "400"}, {"gamemode", "2"}}).status, 200);
  // Sent twice, once for the status and once for the text. post() gives each its own request id,
  // so the second is refused afresh and isn't a repeat of the first answer.
  EXPECT_EQ(post("/api/FourPlayer", {{"id", id}, {"amount", "700"}, {"gamemode", "4"}}).status, 409);
  EXPECT_EQ(post("/api/FourPlayer", {{"id", id}, {"amount", "700"}, {"gamemode", "4"}}).body, "Insufficient balance");
  EXPECT_EQ(balance(id), R"(["balance","600"])");
  give(id, 800);
  // Prices may carry a space between thousands, so "1 000" is 1000. The doubled space two lines on
  // is malformed and gives 400, while "250 000" is well formed but too much for the balance.
  EXPECT_EQ(post("/api/ShopHistory", {{"userid", id}, {"item", "Greetings"}, {"amount", "1 000"}}).status, 200);
  EXPECT_EQ(post("/api/ShopHistory", {{"userid", id}, {"item", "Big"}, {"amount", "250 000"}}).status, 409);
  EXPECT_EQ(post("/api/ShopHistory", {{"userid", id}, {"item", "Odd"}, {"amount", "1  000"}}).status, 400);
  // Leaving a level doesn't give the stake back; the balance stays at 400.
  EXPECT_EQ(post("/api/leavelevel", {{"id", id}, {"mode", "2"}}).status, 200);
  EXPECT_EQ(balance(id), R"(["balance","400"])");
  expectLedgerExplainsBalances();
}

// The game's server registers each prize of a match as a claim with a code only its winner is
// told; the wallet pays a code's amount once, to the first session presenting it. Whoever holds
// just the match's reference gets nothing, and second place claims its own prize.
TEST_P(Wallet, APrizeIsPaidOnlyAgainstItsOwnClaimCodeOnce) {
  const std::string first = registerPlayer("ann@example.com", "Ann", "0123456789");
  const std::string loser = registerPlayer("bob@example.com", "Bob", "0987654321");
  const std::string second = registerPlayer("cid@example.com", "Cid", "0111111111");
  // The returned function takes a match reference, the pot and the prizes by place, and answers
  // one code for each prize in the same order.
  const auto report = matchReportTo(service->store());
  const auto codes = report("main/4f2a-1", 2000, {1500, 500});  // four seats at 500
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_TRUE(isClaimCode(codes[0]) && isClaimCode(codes[1]) && codes[0] != codes[1]);
  // The second report gets no codes, so the first ones remain the only way to claim and a repeated
  // report can't pay the match twice.
  EXPECT_EQ(report("main/4f2a-1", 2000, {1500, 500}), (std::vector<std::string>{"", ""})) << "registered once";
  // 1001 + 0 is more than the pot of 1000, so nothing is registered for this match. Prizes that
  // use up the pot exactly, as in the other two reports, are accepted.
  EXPECT_EQ(report("main/4f2a-3", 1000, {1001, 0}), (std::vector<std::string>{"", ""})) << "above the pot";
  const auto other = report("main/4f2a-2", 1000, {1000, 0});
  ASSERT_TRUE(isClaimCode(other[0]));
  EXPECT_EQ(other[1], "") << "no prize, no claim";
  struct Claim {
    const char* name;
    std::string player, match, code, prize;
    int status;
    const char* body;
  };
  // The order matters. The claims with missing or wrong codes come while the real ones are still
  // unpaid, and the rows about a repeated or already paid code need the successful claim before
  // them.
  const std::vector<Claim> claims{
      {"the loser, without a code", loser, "main/4f2a-1", "", "1500", 400, "A prize claim needs the code"},
      {"the loser, a made-up code", loser, "main/4f2a-1", std::string(32, '7'), "1500", 404, "Unknown prize claim"},
      {"the loser, no code at all", loser, "main/4f2a-1", "x';--", "1500", 404, "Unknown prize claim"},
      {"the loser, the code of another match", loser, "main/4f2a-1", other[0], "1500", 404, "Unknown prize claim"},
      {"an unreported match", first, "main/4f2a-9", codes[0], "1500", 404, "Unknown match"},
      {"the winner, his code", first, "main/4f2a-1", codes[0], "1500", 200, "Prize credited"},
      {"the winner again", first, "main/4f2a-1", codes[0], "1500", 200, "Prize credited"},
      {"the loser, the winner's code after it was paid", loser, "main/4f2a-1", codes[0], "1500", 409, "another player"},
      {"second place, its own code", second, "main/4f2a-1", codes[1], "500", 200, "Prize credited"},
      {"second place again", second, "main/4f2a-1", codes[1], "500", 200, "Prize credited"},
      {"the winner, second place's paid code", first, "main/4f2a-1", codes[1], "500", 409, "another player"},
  };
  for (const auto& claim : claims) {
    // post() adds a new request id to each claim, so it is the code and not the request id that
    // keeps "the winner again" from being paid twice.
    const auto reply = post("/api/WiningLevel", {{"id", claim.player}, {"amount", "500"}, {"mode", "4"},
                                                 {"prize", claim.prize}, {"match", claim.match}, {"code", claim.code}});
    EXPECT_EQ(reply.status, claim.status) << claim.name << ": " << reply.body;
    // Looks for a part of the text, since some rows give only the telling words of the reply.
    EXPECT_NE(reply.body.find(claim.body), std::string::npos) << claim.name << ": " << reply.body;
  }
  // One prize each for the winner and second place, although both claimed twice and were answered
  // 200 each time.
  EXPECT_EQ(balance(first), R"(["balance","1500"])");
  EXPECT_EQ(balance(loser), R"(["balance","0"])");
  EXPECT_EQ(balance(second), R"(["balance","500"])");
  expectLedgerExplainsBalances();
}

// Request numbers are fixed in this test: 1 is the deposit, 2 and 3 the two accepted withdrawals.
// The refused deposit of 0 and the refused withdrawal of 600 must not use up a number.
TEST_P(Wallet, DepositsAndWithdrawalsWaitForTheOperator) {
  const std::string id = registerPlayer("ann@example.com", "Ann", "0123456789");
  ASSERT_EQ(post("/api/deposite", {{"playerid", id}, {"amount", "500"}, {"walletaddress", "addr"},
                                   {"accounttype", "Bank"}, {"Transionno", "TX-9"}}).status, 200);
  EXPECT_EQ(post("/api/deposite", {{"playerid", id}, {"amount", "0"}, {"walletaddress", "addr"},
                                   {"accounttype", "Bank"}, {"Transionno", "TX-9"}}).status, 400);
  EXPECT_EQ(balance(id), R"(["balance","0"])") << "nothing before approval";
  std::string listing;
  EXPECT_EQ(command({"list"}, &listing), 0);
  EXPECT_NE(listing.find("1\tdeposit\tplayer " + id + "\t500\tpending"), std::string::npos) << listing;
  EXPECT_EQ(command({"approve", "1"}), 0);
  // The deposit was decided by the line before, and request 7 below doesn't exist; both give 1. A
  // number that can't be read and an unknown word give 2.
  EXPECT_EQ(command({"approve", "1"}), 1) << "decided once";
  EXPECT_EQ(command({"reject", "7"}), 1);
  EXPECT_EQ(command({"approve", "x"}), 2);
  EXPECT_EQ(command({"frobnicate"}), 2);
  EXPECT_EQ(balance(id), R"(["balance","500"])");

  // A withdrawal holds its amount at once; a rejected one gives it back, an approved one keeps it.
  EXPECT_EQ(post("/api/withdraw", {{"playerid", id}, {"amount", "600"}, {"walletaddress", "a"}, {"accounttype", "Bank"}}).status, 409);
  ASSERT_EQ(post("/api/withdraw", {{"playerid", id}, {"amount", "200"}, {"walletaddress", "a"}, {"accounttype", "Bank"}}).status, 200);
  ASSERT_EQ(post("/api/withdraw", {{"playerid", id}, {"amount", "100"}, {"walletaddress", "a"}, {"accounttype", "Bank"}}).status, 200);
  // 500 - 200 - 100 = 200, although the operator hasn't decided either withdrawal yet.
  EXPECT_EQ(balance(id), R"(["balance","200"])");
  EXPECT_EQ(command({"reject", "2"}), 0);
  EXPECT_EQ(command({"approve", "3"}), 0);
  // Rejecting request 2 returns its 200, while approving request 3 changes nothing more because
  // its 100 was already taken: 200 + 200 = 400.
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
  // The refusals come first, so Ann still has her full 100 when 101 is tried and found one too
  // many. The single accepted transfer is last and leaves 40 and 60. Fractions and signs are
  // refused, not rounded or turned around.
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
  // Bob now holds exactly 2'000'000'000, which is still allowed; another 10 would pass the limit.
  const auto full = post("/api/transferbalance", {{"playerid", ann}, {"amount", "10"}, {"walletaddress", "0987654321"}});
  EXPECT_EQ(full.status, 409);
  EXPECT_EQ(full.body, "The balance would pass its limit");
  // Still 40 and not 30, so Ann's debit didn't outlive the failed credit.
  EXPECT_EQ(balance(ann), R"(["balance","40"])");
  EXPECT_EQ(balance(bob), R"(["balance","2000000000"])");
  expectLedgerExplainsBalances();
}

// A money call repeated with its request id applies once and answers the first answer, also
// when 200 repeats arrive at once; so does one prize claim, also when each repeat comes with a
// request id of its own. The same id with another content is refused.
TEST_P(Wallet, TwoHundredConcurrentRepeatsOfOneRequestIdApplyOnce) {
  const std::string id = registerPlayer("ann@example.com", "Ann", "0123456789");
  give(id, 5000);
  // The first code belongs to the prize of 1000. The second place has no prize and its code is
  // empty.
  const std::string code = matchReportTo(service->store())("main/4f2a-1", 1000, {1000, 0})[0];
  struct Repeat {
    const char* name;
    std::string path;
    Fields fields;
    bool ownRequestIds;  // every repeat a new request of its own
    std::string answer;
    const char* balanceAfter;
  };
  // The rows build on each other: 5000 - 400 = 4600, then 4600 + 1000 = 5600. The third presents
  // the code the second row has already cashed, so its 200 calls are answered with success but
  // leave 5600.
  const std::vector<Repeat> repeats{
      {"a stake", "/api/TwoPlayer", {{"id", id}, {"amount", "400"}, {"gamemode", "2"}, {"requestid", "stake-room7"}}, false,
       "Stake received", R"(["balance","4600"])"},
      {"a prize claim", "/api/WiningLevel",
       {{"id", id}, {"amount", "500"}, {"mode", "5"}, {"prize", "1000"}, {"match", "main/4f2a-1"}, {"code", code},
        {"requestid", "win-1"}},
       false, "Prize credited", R"(["balance","5600"])"},
      {"a prize claim, each repeat a request of its own", "/api/WiningLevel",
       {{"id", id}, {"amount", "500"}, {"mode", "5"}, {"prize", "1000"}, {"match", "main/4f2a-1"}, {"code", code}}, true,
       "Prize credited", R"(["balance","5600"])"},
  };
  for (const auto& repeat : repeats) {
    SCOPED_TRACE(repeat.name);
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    // 8 threads with 25 calls each make the 200 repeats.
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 25; ++i) {
          Fields fields = repeat.fields;
          // Thread 3 on its eighth call sends "claim-3-7", an id no other call uses, so only the
          // claim code can recognise the repeat.
          if (repeat.ownRequestIds) fields.emplace_back("requestid", "claim-" + std::to_string(t) + "-" + std::to_string(i));
          // Each call brings a requestid, either from the row or from the line above, so post()
          // leaves its unguarded counter alone while the threads run.
          const auto reply = post(repeat.path, fields);
          // Counts a repeat only when both status and text match, so a call told that it came too
          // late would be missing from the 200.
          if (reply.status == 200 && reply.body == repeat.answer) ++ok;
        }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(ok.load(), 200) << "every repeat answers the first answer";
    EXPECT_EQ(balance(id), repeat.balanceAfter);
  }
  // The id was first used for a stake of 400. Answering "Stake received" now would hide that 500
  // was never taken.
  const auto reused = post("/api/TwoPlayer", {{"id", id}, {"amount", "500"}, {"gamemode", "2"}, {"requestid", "stake-room7"}});
  EXPECT_EQ(reused.status, 409);
  // Uses send() with the session added by hand, because post() would fill in the missing request
  // id.
  EXPECT_EQ(send("/api/TwoPlayer", {{"id", id}, {"amount", "1"}, {"gamemode", "2"}, {"session", sessions[id]}}).status, 400)
      << "a money call needs a request id";
  EXPECT_EQ(balance(id), R"(["balance","5600"])");
  expectLedgerExplainsBalances();
}

// Probing ids finds nobody: ids are random 63-bit numbers and no call answers for an id alone.
TEST_P(Wallet, ProbingTenThousandIdsFindsNoPlayer) {
  // Three players exist, with mobiles ending in 0, 1 and 2, so the probe has someone to find.
  for (int i = 0; i < 3; ++i) registerPlayer("p" + std::to_string(i) + "@example.com", "P", "012345678" + std::to_string(i));
  int found = 0;
  for (int id = 1; id <= 10000; ++id) {
    // Sent without a session, as someone guessing ids would. Any answer below 400 counts as a
    // find.
    const auto reply = send("/api/getbalance", {{"playerid", std::to_string(id)}});
    if (reply.status < 400) ++found;
  }
  EXPECT_EQ(found, 0);
  // The bound is 2^20 = 1'048'576, well above the 10'000 probed ids. A counter would stay below
  // it, while a random 63-bit number does so about once in 2^43 cases.
  for (const auto& [id, session] : sessions) EXPECT_GT(std::stoll(id), 1LL << 20) << "not a small counter";
}

// Runs the tests above once for each store implementation, with the store's name in the test name,
// so a failure shows which store it came from.
INSTANTIATE_TEST_SUITE_P(AllStores, Wallet, ::testing::ValuesIn(testing::kStoreImplementations), testing::storeName);

}  // namespace
}  // namespace quorvana::server::wallet
