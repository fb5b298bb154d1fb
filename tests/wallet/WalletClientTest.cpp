// The wallet client over real HTTP against a loopback peer: the form on the wire, the list
// replies as the client reads them, what is stored on the device and when, and the coins.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "state/CoinText.h"
#include "wallet/FormServer.h"
#include "wallet/MatchReports.h"
#include "wallet/WalletAccount.h"
#include "wallet/WalletEndpoints.h"
#include "wallet/WalletMoney.h"
#include "wallet/WalletReports.h"

namespace quorvana {
namespace {

using testing::FormServer;
using testing::ScriptedReply;
using testing::decodeForm;

// The fields of a money call without the request id it carries last.
std::vector<std::pair<std::string, std::string>> moneyFields(const std::string& body) {
  auto fields = decodeForm(body);
  EXPECT_TRUE(!fields.empty() && fields.back().first == "requestid") << "a money call carries a request id: " << body;
  // Repeated as an `if` because a failed EXPECT_TRUE does not leave the function: pop_back on an
  // empty vector would be undefined, and a last field that is not the request id has to stay for
  // the caller's comparison to show it.
  if (!fields.empty() && fields.back().first == "requestid") fields.pop_back();
  return fields;
}

// An empty component that stands for the screen a request belongs to. The tests hand it to the
// wallet calls, and destroying its game object stands for the player closing that screen.
struct Screen : Component {};

// Counts the replies the real client has handed to the game, so a test waits exactly as long
// as a reply takes.
class CountingHttp : public HttpClient {
 public:
  explicit CountingHttp(World& world) : inner_(world) {}
  void postForm(const std::string& url, const FormFields& fields, std::function<void(const HttpResponse&)> done) override {
    // The count goes up before `done` runs and also when `done` is empty, so reports without a
    // callback can be waited for too. The lambda holds `this`: the wrapper has to live until its
    // `inner_` has stopped delivering.
    inner_.postForm(url, fields, [this, done = std::move(done)](const HttpResponse& response) {
      ++delivered;
      if (done) done(response);
    });
  }
  // A plain int is enough, as replies are delivered on the main thread during a frame; the
  // CurlHttpClient test below checks that.
  int delivered = 0;

 private:
  CurlHttpClient inner_;
};

// The order of the members matters: they are destroyed in reverse, so `world` outlives the scope,
// the driver and the HTTP client that were built on it. The hooks write into the fixture's own
// members, where the tests read the outcome.
struct WalletClient : ::testing::Test {
  World world;
  WorldScope scope{world};
  HeadlessDriver driver{world, 0.01};
  std::vector<std::string> logLines;
  std::shared_ptr<CountingHttp> http = std::make_shared<CountingHttp>(world);
  Screen* screen = nullptr;
  // The starting value doubles as "untouched": tests expect 1000 where a reply must not change the
  // coins, so the replies that do change them use other numbers.
  int coins = 1000;
  WalletCoins coinHooks{[this](int value) { coins = value; }};
  std::vector<std::string> shown;
  int cleared = 0;
  WalletScreenHooks screenHooks{[this](const std::string& text) { shown.push_back(text); }, [this] { ++cleared; }};

  void SetUp() override {
    // Keeps the world's log lines for the two helpers below: logged() wants a whole line to be
    // equal, loggedSomething() finds a part of one.
    world.log().setSink([this](std::string_view line) { logLines.emplace_back(line); });
    services(world).http = http;
    screen = &world.createObject("WalletScreen").AddComponent<Screen>();
  }
  // Gives up the services' share of the client and leaves it to the fixture's `http` member, which
  // is destroyed before the world it refers to.
  void TearDown() override { services(world).http.reset(); }

  void useServer(const FormServer& server) { setWalletBaseUrl(world, server.baseUrl()); }
  Prefs& local() { return prefs(world); }
  bool logged(const std::string& line) const {
    return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
  }
  bool loggedSomething(const std::string& part) const {
    return std::any_of(logLines.begin(), logLines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // Steps frames until `done` or about 5 s of wall-clock time.
  bool runUntil(const std::function<bool()>& done) {
    // `done` is asked before each frame and once more at the end, so a condition that already
    // holds costs no frame and one met by the last frame still counts. It runs many times and
    // should therefore have no side effects.
    for (int i = 0; i < 1000 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      driver.step();
    }
    return done();
  }
  // Steps until `count` more replies have reached the game.
  void settle(std::size_t count) {
    // Counts from the moment of the call: with one reply already delivered, settle(1) waits for
    // the second. Replies that came earlier are not included. A timeout fails the test, but
    // ASSERT_TRUE leaves just this helper, so the test's next lines still run.
    const int target = http->delivered + static_cast<int>(count);
    ASSERT_TRUE(runUntil([&] { return http->delivered >= target; }));
  }
};

TEST_F(WalletClient, TheFormGoesOutInOrderUrlEncodedWithNoOtherHeaderAndTheReferralNameKeepsItsBlank) {
  // The handler ignores the path, so the login that follows the registration gets this same text.
  // The fourth element, 7, is the id expected in the prefs below.
  FormServer server([](const testing::FormRequest&) { return ScriptedReply{200, R"(["Record Save","Ann","0123456789","7"])"}; });
  useServer(server);
  std::optional<WalletRegistrationForm> accepted;
  walletRegister(world, screen, {"ann@example.com", "Ann", "secret1", "0123456789", ""}, nullptr,
                 [&](const WalletRegistrationForm& form) { accepted = form; });
  ASSERT_TRUE(runUntil([&] { return accepted.has_value(); }));
  const auto requests = server.requests();
  // At least one, not exactly one: the follow-up login may already have reached the server when
  // the accepted registration is noticed.
  ASSERT_GE(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/newPlayer");
  EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
  // Compares the whole list instead of looking for single names, so a header that libcurl adds by
  // itself, such as Accept, would fail here.
  EXPECT_EQ(requests[0].headerNames, (std::vector<std::string>{"host", "content-type", "content-length"}));
  // The blank at the end of the last field's name is part of the name and travels as %20. The
  // field is sent even though its value is empty.
  EXPECT_EQ(requests[0].body, "email=ann%40example.com&username=Ann&password=secret1&mobile=0123456789&usereferalcode%20=");
  const auto fields = decodeForm(requests[0].body);
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields[4].first, "usereferalcode ");
  EXPECT_EQ(fields[4].second, "");
  EXPECT_EQ(local().GetInt("playeriddb"), 7);
  EXPECT_EQ(local().GetString("Playername"), "Ann");
  // The registration answers no session: the login with the same form fetches it.
  settle(1);
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].path, "/api/Login");
}

TEST_F(WalletClient, UnicodeTextIsSentAsPercentEncodedUtf8) {
  FormServer server;
  useServer(server);
  reportShopPurchase(world, screen, "Grüße & mehr=", coinText(250000));
  settle(1);
  const auto fields = decodeForm(server.requests()[0].body);
  ASSERT_EQ(fields.size(), 4u);
  // rfind with position 0 is a starts-with test; it leaves the rest of the request id after its
  // "r" open. No wallet id is stored, hence userid=0. ü is the two bytes C3 BC in UTF-8, and the
  // blank that coinText puts into 250 000 becomes %20.
  EXPECT_EQ(server.requests()[0].body.rfind("userid=0&item=Gr%C3%BC%C3%9Fe%20%26%20mehr%3D&amount=250%20000&requestid=r", 0), 0u);
  EXPECT_EQ(fields[1].second, "Grüße & mehr=");
  EXPECT_EQ(fields[2].second, "250 000");
  EXPECT_TRUE(logged("Request sent successfully!"));
}

TEST_F(WalletClient, ALoginReplyStoresTheWalletPlayerOnlyWhenItIsLoginSuccessOfSixElements) {
  struct Case {
    const char* name;
    std::string body;
    bool accepted;
    const char* logLine;
  };
  // A login has to pass three checks: exactly six elements, the text "Login Success", and an id
  // that reads as a whole number above 0. "4x2" must not be read as 4, and a readable id such as
  // 17 does not help a refused login.
  const std::vector<Case> cases{
      {"five elements", R"(["Login Success","42","ann","0123456789","ann@example.com"])", false, "Invalid response format!"},
      {"seven elements", R"(["Login Success","42","ann","0123456789","ann@example.com","pw","x"])", false,
       "Invalid response format!"},
      {"refused with a numeric id", R"(["Invalid Password","17","eve","999","eve@example.com","pw"])", false,
       "Message: Invalid Password"},
      {"accepted with a non-number id", R"(["Login Success","4x2","ann","0123456789","ann@example.com",""])", false,
       "Invalid response format!"},
      {"accepted with id 0", R"(["Login Success","0","ann","0123456789","ann@example.com",""])", false,
       "Invalid response format!"},
      {"accepted", R"(["Login Success","42","ann","0123456789","ann@example.com","hunter22"])", true,
       "Message: Login Success"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the prefs so that the HasKey checks below speak for this case alone, whatever the
    // order of the table.
    local().DeleteAll();
    logLines.clear();
    FormServer server([&](const testing::FormRequest&) { return ScriptedReply{200, c.body}; });
    useServer(server);
    int acceptedCalls = 0;
    walletLogin(world, screen, {"ann@example.com", "hunter22"}, [&](const WalletLoginForm&) { ++acceptedCalls; });
    settle(1);
    EXPECT_TRUE(logged(c.logLine));
    // The password is in the form sent and, in the accepted case, also in the last element of the
    // reply; neither may be logged.
    EXPECT_FALSE(loggedSomething("hunter22")) << "the password never reaches the log";
    EXPECT_EQ(acceptedCalls, c.accepted ? 1 : 0);
    EXPECT_EQ(local().HasKey("playeriddb"), c.accepted);
    EXPECT_EQ(local().HasKey("Mobile"), c.accepted);
    EXPECT_EQ(local().HasKey("Playername"), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(local().GetInt("playeriddb"), 42);
      EXPECT_EQ(local().GetString("Playername"), "ann");
      EXPECT_EQ(local().GetString("Mobile"), "0123456789");
      // Compared whole, without moneyFields: a login moves no money and carries no request id.
      EXPECT_EQ(decodeForm(server.requests()[0].body),
                (std::vector<std::pair<std::string, std::string>>{{"email", "ann@example.com"}, {"password", "hunter22"}}));
    }
  }
}

TEST_F(WalletClient, ARefusedLoginKeepsTheWalletPlayerStoredBefore) {
  local().SetInt("playeriddb", 5);
  local().SetString("Playername", "bob");
  // The refusal carries a complete player, id 17 and name eve, so a client that stored before
  // checking the first element would overwrite bob.
  FormServer server([](const testing::FormRequest&) { return ScriptedReply{200, R"(["User not found","17","eve","1","e@x.io",""])"}; });
  useServer(server);
  walletLogin(world, screen, {"eve@x.io", "whatever"}, nullptr);
  settle(1);
  EXPECT_EQ(local().GetInt("playeriddb"), 5);
  EXPECT_EQ(local().GetString("Playername"), "bob");
}

TEST_F(WalletClient, ABalanceReplySetsTheCoinsUnlessItsNumberDoesNotReadAsOne) {
  struct Case {
    const char* body;
    int coins;
  };
  // The number is the second element and must be a whole number not below 0. Where it is missing,
  // negative or a fraction, the coins stay at 1000 instead of falling to 0 or to a part of the
  // number.
  for (const Case& c : std::vector<Case>{{R"(["balance","250"])", 250},
                                         {R"(["balance", "250"])", 1000},  // the blank keeps the opening quote
                                         {R"(["250"])", 1000},
                                         {R"(["balance","-5"])", 1000},
                                         {R"(["balance","12.5"])", 1000}}) {
    SCOPED_TRACE(c.body);
    coins = 1000;
    local().SetInt("playeriddb", 42);
    FormServer server([&](const testing::FormRequest&) { return ScriptedReply{200, c.body}; });
    useServer(server);
    fetchWalletBalance(world, screen, coinHooks);
    settle(1);
    // A few frames beyond the reply, so that a change of the coins made slightly later would still
    // be seen.
    for (int i = 0; i < 5; ++i) driver.step();
    EXPECT_EQ(coins, c.coins);
    EXPECT_EQ(decodeForm(server.requests()[0].body), (std::vector<std::pair<std::string, std::string>>{{"playerid", "42"}}));
  }
}

TEST_F(WalletClient, WithoutAWalletIdNoBalanceIsAskedAndTheReportsSendZero) {
  FormServer server;
  useServer(server);
  fetchWalletBalance(world, screen, coinHooks);
  // An id stored as 0 counts the same as no id at all: the first call tests the missing key, the
  // second the zero.
  local().SetInt("playeriddb", 0);
  fetchWalletBalance(world, screen, coinHooks);
  reportStake(world, screen, 2, 500);
  settle(1);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u) << "only the stake report went out";
  EXPECT_EQ(requests[0].path, "/api/TwoPlayer");
  auto fields = decodeForm(requests[0].body);
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields.back().first, "requestid");
  fields.pop_back();
  EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{{"id", "0"}, {"amount", "500"}, {"gamemode", "2"}}));
  EXPECT_TRUE(logged("Wallet balance not fetched: no wallet player id"));
  EXPECT_EQ(coins, 1000);
}

TEST_F(WalletClient, TheReportsNameTheirEndpointsAndFields) {
  local().SetInt("playeriddb", 9);
  FormServer server;
  useServer(server);
  // The type picks the endpoint: 4 goes to FourPlayer and 5 to TeamPlayer. Type 0 sends nothing,
  // so these five calls make four requests, the number settle() waits for.
  reportStake(world, screen, 4, 100);
  reportStake(world, screen, 5, 200);
  reportStake(world, screen, 0, 300);  // no type chosen: nothing
  reportLeave(world, screen, 4);
  reportWin(world, screen, 100, 4, 350, "main/4f2a-7", "9f86d081884c7d659a2feaa0c55ad015");
  settle(4);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  // Sorted by path because the four requests are under way together and may reach the server in
  // another order than they were made.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> byPath;
  // The leave report moves no money and has no request id, so moneyFields would fail on it.
  for (const auto& r : requests) byPath[r.path] = r.path == "/api/leavelevel" ? decodeForm(r.body) : moneyFields(r.body);
  using Fields = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(byPath["/api/FourPlayer"], (Fields{{"id", "9"}, {"amount", "100"}, {"gamemode", "4"}}));
  EXPECT_EQ(byPath["/api/TeamPlayer"], (Fields{{"id", "9"}, {"amount", "200"}, {"gamemode", "5"}}));
  EXPECT_EQ(byPath["/api/leavelevel"], (Fields{{"id", "9"}, {"mode", "4"}}));
  EXPECT_EQ(byPath["/api/WiningLevel"], (Fields{{"id", "9"}, {"amount", "100"}, {"mode", "4"}, {"prize", "350"}, {"match", "main/4f2a-7"},
                                                 {"code", "9f86d081884c7d659a2feaa0c55ad015"}}));
}

TEST_F(WalletClient, AMatchReportsItsStakeAndItsEndOnceAndNoLeaveAfterItsEnd) {
  local().SetInt("playeriddb", 9);
  FormServer server;
  useServer(server);
  // The three events of a match as steps, which the table below strings together in different
  // orders. The object must let through one stake and then either the end or the leave, whichever
  // comes first.
  auto stake = [&](MatchReports& r) { r.stakeTaken(world, screen, 2, 100); };
  auto end = [&](MatchReports& r) { r.matchEnded(world, screen, 100, 2, 200, "main/4f2a-8", "c0de"); };
  auto leave = [&](MatchReports& r) { r.left(world, screen, 2); };
  struct Case {
    const char* name;
    std::vector<std::function<void(MatchReports&)>> steps;
    std::vector<std::string> paths;
  };
  const std::vector<Case> cases{
      {"a whole match, the start pressed twice", {stake, stake, end, end}, {"/api/TwoPlayer", "/api/WiningLevel"}},
      {"the winner opens his results early, then leaves", {stake, end, leave}, {"/api/TwoPlayer", "/api/WiningLevel"}},
      {"leaving mid-match", {stake, leave, leave, end}, {"/api/TwoPlayer", "/api/leavelevel"}},
  };
  // One server serves the whole table and its request list keeps growing, so each case looks at
  // what lies beyond this mark: the second starts at 2, the third at 4.
  std::size_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, since it remembers what this match has already reported.
    MatchReports reports;
    for (const auto& step : c.steps) step(reports);
    settle(c.paths.size());
    // settle() returns as soon as the expected number of replies is in; these frames give a
    // surplus report time to arrive and break the exact count below.
    for (int i = 0; i < 10; ++i) driver.step();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), seen + c.paths.size());
    // A multiset ignores the order of arrival but still tells a stake sent twice from a stake and
    // an end.
    std::multiset<std::string> sent, expected(c.paths.begin(), c.paths.end());
    for (std::size_t i = seen; i < requests.size(); ++i) sent.insert(requests[i].path);
    EXPECT_EQ(sent, expected);
    seen = requests.size();
  }
}

TEST_F(WalletClient, RegistrationChecksTheFormBeforeSendingAnything) {
  struct Case {
    WalletRegistrationForm form;
    std::string refusal;
  };
  // Fewer than ten characters give the mobile number's own refusal, while eleven with a comma give
  // the general one. Commas and quotes, the marks the list replies are built from, are refused in
  // the name. An empty refusal means the form may be sent.
  const std::vector<Case> cases{
      {{"ann@example.com", "Ann", "secret1", "012345678", ""}, kMobileNumberRefused},
      {{"ann@example.com", "Ann", "secret1", "", ""}, kMobileNumberRefused},
      {{"not-an-address", "Ann", "secret1", "0123456789", ""}, kInvalidInput},
      {{"ann@example.com", "Ann", "short", "0123456789", ""}, kInvalidInput},
      {{"ann@example.com", "", "secret1", "0123456789", ""}, kInvalidInput},
      {{"ann@example.com", "Ann,Lee", "secret1", "0123456789", ""}, kInvalidInput},
      {{"ann@example.com", "Ann\"", "secret1", "0123456789", ""}, kInvalidInput},
      {{"ann@example.com", "Ann", "secret1", "01234,56789", ""}, kInvalidInput},
      {{"ann@example.com", "Ann", "secret1", "phone12345", ""}, ""},  // ten characters, letters too
      {{"ann@example.com", "Ann", "secret1", "ööööö1234", ""}, kMobileNumberRefused},  // nine characters, 14 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(registrationRefusal(c.form), c.refusal) << c.form.username << " " << c.form.mobile;

  FormServer server;
  useServer(server);
  // Row 5 is the name with a comma. The index follows the order of the table above, so a row
  // inserted before it changes which form is tried here.
  walletRegister(world, screen, cases[5].form, [&](const std::string& text) { shown.push_back(text); }, nullptr);
  EXPECT_EQ(shown, std::vector<std::string>{kInvalidInput});
  // There is no reply to wait for when nothing is sent, so some frames pass before the count is
  // taken.
  for (int i = 0; i < 20; ++i) driver.step();
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(WalletClient, ARegistrationOnlyStoresOnRecordSaveAndKeepsTheTypedName) {
  // "Record Save" alone is not enough: the second row lacks the id and stores nothing. In the
  // third the service answers ANN, but the name typed into the form, Ann, is what gets stored.
  for (const auto& [body, stored] : std::vector<std::pair<std::string, bool>>{
           {R"(["Email already exists","ann","0123456789","12"])", false},
           {R"(["Record Save","ANN","0123456789"])", false},
           {R"(["Record Save","ANN","0123456789","12"])", true}}) {
    SCOPED_TRACE(body);
    local().DeleteAll();
    // `b = body` makes a copy with a name of its own, because C++17 does not let a lambda capture
    // a structured binding.
    FormServer server([&, b = body](const testing::FormRequest&) { return ScriptedReply{200, b}; });
    useServer(server);
    bool accepted = false;
    walletRegister(world, screen, {"ann@example.com", "Ann", "secret1", "0123456789", "FRIEND"}, nullptr,
                   [&](const WalletRegistrationForm&) { accepted = true; });
    settle(1);
    EXPECT_EQ(accepted, stored);
    EXPECT_EQ(local().HasKey("playeriddb"), stored);
    if (stored) {
      EXPECT_EQ(local().GetString("Playername"), "Ann");
    }
  }
}

// An accepted withdrawal or transfer shows the balance the wallet answers next (777 here), never
// the device's own reckoning of it; a refused one changes nothing.
TEST_F(WalletClient, AWithdrawalOrTransferBooksOnlyWhatTheServiceAccepted) {
  local().SetInt("playeriddb", 42);
  // Plain pointers and numbers only: GCC 12 at -O3 takes the strings of a table like this one
  // for uninitialized in its cleanup path (-Werror=maybe-uninitialized).
  struct Case {
    const char* name;
    bool transfer;
    const char* amount;
    int status;
    const char* body;
    int coinsAfter;
    const char* shownText;
    bool sent;
  };
  // The HTTP status alone does not decide: "User not found" comes with 200 and still counts as
  // refused. In the rows that send nothing, status and body are unused fillers.
  const std::vector<Case> cases{
      {"withdrawal accepted", false, "100", 200, R"(["ok"])", 777, kWithdrawalSent, true},
      {"withdrawal refused", false, "100", 409, "Insufficient balance", 1000, "Insufficient balance", true},
      {"withdrawal of 0", false, "0", 0, "", 1000, kWholeAmountNeeded, false},
      {"withdrawal of a fraction", false, "1.5", 0, "", 1000, kWholeAmountNeeded, false},
      {"transfer accepted", true, "300", 200, "Transfer Successful", 777, "Transfer Successful", true},
      {"transfer to nobody", true, "300", 200, "User not found", 1000, "User not found", true},
      {"transfer refused", true, "300", 404, "This User Not Found Please Enter Vaild Number", 1000,
       "This User Not Found Please Enter Vaild Number", true},
      {"transfer of -3", true, "-3", 0, "", 1000, kWholeAmountNeeded, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    coins = 1000;
    shown.clear();
    FormServer server([&](const testing::FormRequest& request) {
      // 777 is no result of the device's own arithmetic, which would give 900 after the withdrawal
      // of 100 or 700 after the transfer of 300, so it can come from this reply alone.
      if (request.path == "/api/getbalance") return ScriptedReply{200, R"(["balance","777"])"};
      return ScriptedReply{c.status, c.body};
    });
    useServer(server);
    if (c.transfer)
      walletTransfer(world, screen, {"0987654321", c.amount}, screenHooks, coinHooks);
    else
      walletWithdraw(world, screen, {"addr-1", c.amount, "Bank"}, screenHooks, coinHooks);
    if (c.sent) {
      // An accepted case takes two replies, the money call's and then the balance's, and the text
      // may show before the coins change, so both are awaited. For a refused one the text is the
      // end.
      ASSERT_TRUE(runUntil([&] { return !shown.empty() && (c.coinsAfter == 1000 || coins != 1000); }));
      EXPECT_EQ(server.requests()[0].path, c.transfer ? "/api/transferbalance" : "/api/withdraw");
    } else {
      for (int i = 0; i < 20; ++i) driver.step();
      EXPECT_EQ(server.requestCount(), 0u);
    }
    EXPECT_EQ(coins, c.coinsAfter);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], c.shownText);
  }
}

TEST_F(WalletClient, ADepositShowsTheRefusalTextOnFailureAndClearsTheFormOnSuccess) {
  local().SetInt("playeriddb", 42);
  // The transaction number is blank, so the form is refused on the device. The text is there as
  // soon as the call returns, with no server set up and no frame stepped.
  walletDeposit(world, screen, {"addr", "100", "Bank", ""}, screenHooks);
  EXPECT_EQ(shown, std::vector<std::string>{kDepositFieldsMissing});
  shown.clear();
  {
    FormServer server;
    useServer(server);
    walletDeposit(world, screen, {"addr", "100", "Bank", "TX-1"}, screenHooks);
    ASSERT_TRUE(runUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown[0], kDepositSent);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(moneyFields(server.requests()[0].body),
              (std::vector<std::pair<std::string, std::string>>{
                  {"playerid", "42"}, {"amount", "100"}, {"walletaddress", "addr"}, {"accounttype", "Bank"}, {"Transionno", "TX-1"}}));
  }
  shown.clear();
  FormServer refusing([](const testing::FormRequest&) { return ScriptedReply{400, "Amount must be a whole number above 0"}; });
  useServer(refusing);
  // "ten" is sent as typed: unlike a withdrawal or a transfer, a deposit leaves judging the amount
  // to the service, whose text is then shown behind the client's own.
  walletDeposit(world, screen, {"addr", "ten", "Bank", "TX-2"}, screenHooks);
  ASSERT_TRUE(runUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown[0], std::string(kDepositFailed) + "Amount must be a whole number above 0");
  EXPECT_TRUE(logged("API Error: HTTP 400"));
  // Still the 1 from the accepted deposit: a refused one leaves the form filled in for another
  // try.
  EXPECT_EQ(cleared, 1);
}

TEST_F(WalletClient, FailuresAreLoggedAndAReplyForAScreenThatIsGoneIsDropped) {
  unsigned short freePort;
  {
    // Borrows a port from the system and gives it back at the end of the block, so that the next
    // request meets a port where nothing listens.
    FormServer probe;
    freePort = probe.port();
  }
  setWalletBaseUrl(world, "http://127.0.0.1:" + std::to_string(freePort));
  reportLeave(world, screen, 2);
  ASSERT_TRUE(runUntil([&] { return loggedSomething("API Error: "); }));

  // https is spoken: against a plain-HTTP peer the TLS handshake fails as a transport error.
  logLines.clear();
  FormServer plain;
  setWalletBaseUrl(world, "https://127.0.0.1:" + std::to_string(plain.port()));
  reportShopPurchase(world, screen, "Pack", "1 000");
  ASSERT_TRUE(runUntil([&] { return loggedSomething("error is "); }));

  logLines.clear();
  // 77 is a balance the client would accept, so coins still at 1000 show that the reply was
  // dropped and not merely unreadable.
  FormServer server([](const testing::FormRequest&) { return ScriptedReply{200, R"(["b","77"])"}; });
  useServer(server);
  local().SetInt("playeriddb", 42);
  fetchWalletBalance(world, screen, coinHooks);
  // Destroyed before another frame runs; since replies are handed over during a frame, the screen
  // is gone before this one can reach it.
  world.destroy(screen->gameObject());
  driver.step();
  // The dropped reply still counts here, because CountingHttp counts it before passing it on to
  // the wallet's callback.
  settle(1);
  EXPECT_EQ(coins, 1000);
}

TEST(CurlHttpClient, RepliesArriveOnTheMainThreadAtAFrameAndNoneAfterTheClientIsGone) {
  World world;
  HeadlessDriver driver(world, 0.01);
  std::atomic<bool> release{false};
  FormServer server([&](const testing::FormRequest& request) {
    if (request.path == "/slow") {
      // Holds the reply back until the client is gone. The limit of 400 rounds of 5 ms, about 2 s,
      // lets the handler end even when the test stops early and does not set `release`.
      for (int i = 0; i < 400 && !release.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ScriptedReply{200, "ok"};
  });
  const auto mainThread = std::this_thread::get_id();
  std::optional<HttpResponse> reply;
  bool onMain = false;
  auto client = std::make_unique<CurlHttpClient>(world);
  client->postForm(server.baseUrl() + "/fast", {{"a", "1"}}, [&](const HttpResponse& r) {
    onMain = std::this_thread::get_id() == mainThread;
    reply = r;
  });
  for (int i = 0; i < 1000 && !reply; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    driver.step();
  }
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(onMain);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "ok");

  bool late = false;
  client->postForm(server.baseUrl() + "/slow", {}, [&](const HttpResponse&) { late = true; });
  // Waits for the second request, /slow after /fast, to reach the server, so the transfer is
  // really under way when the client is destroyed. No frame is stepped meanwhile.
  for (int i = 0; i < 1000 && server.requestCount() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  client.reset();  // with the transfer in flight
  // Set after the client is gone, so that the server's answer finds no one to take it; the 40
  // frames below, about 200 ms, would reveal a callback that still ran.
  release = true;
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    driver.step();
  }
  EXPECT_FALSE(late);
}

TEST(CoinText, GroupsThousandsWithOneBlank) {
  EXPECT_EQ(coinText(0), "0");
  EXPECT_EQ(coinText(999), "999");
  EXPECT_EQ(coinText(1000), "1 000");
  EXPECT_EQ(coinText(1500), "1 500");
  EXPECT_EQ(coinText(250000), "250 000");
  // Groups are counted from the right, so the first may be shorter than three digits.
  EXPECT_EQ(coinText(1234567), "1 234 567");
  // The minus sign stands before the first group and takes no place in it: -1500 is grouped like
  // 1500.
  EXPECT_EQ(coinText(-1500), "-1 500");
}

}  // namespace
}  // namespace quorvana
