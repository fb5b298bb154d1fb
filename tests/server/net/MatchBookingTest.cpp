// The server's books of refereed matches through the room service, on both stores: a private
// match of two devices takes one stake from host and joiner when the referee starts it and
// pays the winner once from the referee's finishing order (a leaver loses his stake), the stake
// the room was made with whatever a member changes; a player
// who cannot pay makes the match a free one, said to both and so recorded; a device cannot send a booked
// figure; a server that stops mid-match gives the stakes back; two nodes on one PostgreSQL database book their matches once each.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "net/TestClient.h"
#include "server/backend/BackendApi.h"
#include "server/store/Store.h"
#include "server/store/TempDir.h"
#include "support/StoreImplementations.h"
#include "replay/ReplayCodec.h"
#include "replay/ReplayTimeline.h"
#include "rules/PositionText.h"

namespace quorvana::testing {
namespace {

json raise(int code, json content) { return {{"type", "raiseEvent"}, {"code", code}, {"content", std::move(content)}}; }

// The next event of `client` with `code` (others passed over), or null after `wait`.
json eventWithCode(TestClient& client, int code, std::chrono::milliseconds wait = 5s) {
  for (int seen = 0; seen < 50; ++seen) {
    json event = client.waitFor("event", wait);
    if (event.is_null() || event["code"] == code) return event;
  }
  return nullptr;
}

// A node of the game's server: the room service with its referee and a backend of its own.
struct Node {
  Node(const std::filesystem::path& dir, const std::string& dbUrl, const std::string& name,
       std::chrono::milliseconds watchDelay = std::chrono::seconds(10)) {
    server::BackendSettings settings;
    settings.dataDir = dir;
    settings.dbUrl = dbUrl;
    settings.tokenKey = std::string(32, 'k');  // TestServer's key
    settings.nodeName = name;
    settings.allowNotDurable = true;  // the test databases run without fsync
    std::string error;
    backend = server::openBackend(settings, error);
    if (!backend) throw std::runtime_error(error);
    auto config = TestServer::shortTimeouts();
    config.refereeMatches = true;
    config.watchDelay = watchDelay;
    server = std::make_unique<TestServer>(config, backend.get());
  }
  ~Node() { server.reset(); }
  std::unique_ptr<server::BackendApi> backend;
  std::unique_ptr<TestServer> server;
};

struct Device {
  TestAccount account;
  std::unique_ptr<TestClient> client;
};

Device device(Node& node, const std::string& customId) {
  Device d{newTestAccount(node.server->port(), customId), std::make_unique<TestClient>(node.server->port(), "/rooms")};
  if (!d.client->authenticate(d.account.id, d.account.roomsToken)) throw std::runtime_error("no rooms login");
  return d;
}

// A backend call of `session` on the node; its reply.
json backendPost(Node& node, const std::string& path, const json& body, const std::string& session) {
  return json::parse(httpPost(node.server->port(), path, body.dump(), session));
}

// The host makes a private room at `stake` (as the code dialog does), the joiner comes in by
// its code and the host starts the match.
void startPrivateMatch(Device& host, Device& joiner, const std::string& code, int stake) {
  host.client->send(json{{"type", "createRoom"}, {"name", code},
                         {"options", {{"maxPlayers", 4}, {"customProperties", {{"pc", stake}}}}}});
  ASSERT_FALSE(host.client->waitFor("joined").is_null());
  joiner.client->send(json{{"type", "joinRoom"}, {"name", code}});
  ASSERT_FALSE(joiner.client->waitFor("joined").is_null());
  host.client->send(raise(171, host.account.id + ";" + joiner.account.id));
}

class MatchBooking : public ::testing::TestWithParam<server::testing::StoreImplementation> {
 protected:
  void SetUp() override {
    url_ = GetParam().url(dir_.path());
    ASSERT_FALSE(url_.empty());
  }
  std::unique_ptr<server::Store> store() {
    std::string error;
    auto store = server::openStore(url_, dir_.path(), error, {.allowNotDurable = true});
    EXPECT_TRUE(store) << error;
    return store;
  }
  static std::int64_t coins(server::Store& store, const std::string& account) {
    return std::stoll(store.userData(account, true, {"Coins"}).at(0).value);
  }
  static long rows(server::Store& store, const std::string& account, const std::string& reason) {
    const auto ledger = store.ledger(account, "Coins");
    return std::count_if(ledger.begin(), ledger.end(), [&](const server::LedgerRow& row) { return row.reason == reason; });
  }

  server::testing::TempDir dir_;
  std::string url_;
};

TEST_P(MatchBooking, APrivateMatchChargesHostAndJoinerOneStakeEachAndPaysTheWinnerOnce) {
  Node node(dir_.path(), url_, "main");
  Device host = device(node, "host-device"), joiner = device(node, "joiner-device");
  startPrivateMatch(host, joiner, "24681357", 500);
  for (Device* d : {&host, &joiner}) {
    const json stake = eventWithCode(*d->client, 65);
    ASSERT_FALSE(stake.is_null());
    EXPECT_EQ(stake["sender"], 0);
    EXPECT_EQ(stake["content"], "500;4500;1000;0") << "the stake, the balance and the prizes the server booked";
  }
  // A second start while the match runs starts nothing and takes nothing; a device's own
  // prize figure is refused and reaches nobody.
  host.client->send(raise(171, host.account.id + ";" + joiner.account.id));
  joiner.client->send(raise(66, "1000000;1005000"));
  EXPECT_EQ(eventWithCode(*joiner.client, 62)["content"], "66;RefereeOnly;only the server books coins");
  // The joiner leaves: the host is the last one playing and wins the pot, the leaver loses.
  joiner.client->send(json{{"type", "leaveRoom"}});
  const json prize = eventWithCode(*host.client, 66);
  ASSERT_FALSE(prize.is_null());
  EXPECT_EQ(prize["content"].get<std::string>().rfind("1000;5500;main/", 0), 0u)
      << "the prize, the balance and the match's reference in the books: " << prize["content"];
  EXPECT_TRUE(eventWithCode(*host.client, 65, 500ms).is_null()) << "no second stake event";

  auto books = store();
  EXPECT_EQ(coins(*books, host.account.id), 5500);
  EXPECT_EQ(coins(*books, joiner.account.id), 4500);
  for (const auto* account : {&host.account.id, &joiner.account.id}) {
    EXPECT_EQ(rows(*books, *account, "stake"), 1) << *account;
    EXPECT_EQ(rows(*books, *account, "refund"), 0) << *account;
  }
  EXPECT_EQ(rows(*books, host.account.id, "prize"), 1);
  EXPECT_TRUE(books->auditBooks("Coins", 10).empty());
}

// The stake is the room's as it was made and advertised: a member who changes it before the
// start (to play for nothing, or to raise the joiner's stake) is refused and charged the
// advertised stake.
TEST_P(MatchBooking, AMemberWhoChangesTheStakeBeforeTheStartIsRefusedAndChargedTheAdvertisedStake) {
  Node node(dir_.path(), url_, "main");
  Device host = device(node, "fixed-host"), joiner = device(node, "fixed-joiner");
  host.client->send(json{{"type", "createRoom"}, {"name", "97531864"},
                         {"options", {{"maxPlayers", 4}, {"customProperties", {{"pc", 500}, {"v", "Classic"}}}}}});
  ASSERT_FALSE(host.client->waitFor("joined").is_null());
  joiner.client->send(json{{"type", "joinRoom"}, {"name", "97531864"}});
  ASSERT_FALSE(joiner.client->waitFor("joined").is_null());
  const json changes[] = {{{"pc", 0}}, {{"pc", 4000}}, {{"m", "ClassicTwoPlayer0"}}, {{"pc", nullptr}}, {{"fp", 1}},
                          {{"dc", std::string(64, '0')}}, {{"note", "kept"}, {"pc", 1}}};
  for (const auto& change : changes) {
    SCOPED_TRACE(change.dump());
    joiner.client->send(json{{"type", "setProperties"}, {"properties", change}});
    const json refused = joiner.client->waitFor("error");
    ASSERT_FALSE(refused.is_null());
    EXPECT_EQ(refused["code"], "FixedProperty");
    EXPECT_NE(refused["reason"].get<std::string>().find("stake"), std::string::npos);
  }
  // Other keys stay the members' own.
  host.client->send(json{{"type", "setProperties"}, {"properties", {{"note", "mine"}}}, {"isOpen", false}});
  EXPECT_FALSE(host.client->waitFor("propertiesChanged").is_null());
  host.client->send(raise(171, host.account.id + ";" + joiner.account.id));
  for (Device* d : {&host, &joiner}) EXPECT_EQ(eventWithCode(*d->client, 65)["content"], "500;4500;1000;0") << d->account.id;
  auto books = store();
  for (Device* d : {&host, &joiner}) EXPECT_EQ(coins(*books, d->account.id), 4500);
}

TEST_P(MatchBooking, APlayerWhoCannotPayTheStakeMakesTheMatchAFreeOneForEveryone) {
  Node node(dir_.path(), url_, "main");
  Device host = device(node, "rich-device"), joiner = device(node, "poor-device");
  startPrivateMatch(host, joiner, "13572468", 6000);  // both have 5 000
  for (Device* d : {&host, &joiner}) {
    const json refused = eventWithCode(*d->client, 67);
    ASSERT_FALSE(refused.is_null());
    EXPECT_NE(refused["content"].get<std::string>().find("not enough coins for the stake"), std::string::npos);
  }
  // The match goes on (the referee answers the first roll); it ends with nothing paid.
  host.client->send(raise(60, 0));
  joiner.client->send(raise(60, 0));
  EXPECT_FALSE(eventWithCode(*host.client, 50).is_null() && eventWithCode(*joiner.client, 50).is_null());
  joiner.client->send(json{{"type", "leaveRoom"}});
  EXPECT_TRUE(eventWithCode(*host.client, 66, 1s).is_null());
  auto books = store();
  EXPECT_EQ(coins(*books, host.account.id), 5000);
  EXPECT_EQ(coins(*books, joiner.account.id), 5000);
  EXPECT_TRUE(books->auditBooks("Coins", 10).empty());
  // Its record is of the free match the books made of it, not of the stake the room asked.
  json listed;
  ASSERT_TRUE(eventually([&] {
    listed = backendPost(node, "/backend/matches/list", json::object(), host.account.session);
    return listed["matches"].size() == 1;
  })) << listed.dump();
  EXPECT_EQ(listed["matches"][0]["stake"], 0);
  EXPECT_EQ(listed["matches"][0]["place"], 1);
  EXPECT_EQ(listed["matches"][0]["prize"], 0);
}

// The server stops (SIGTERM) in the middle of a match: the rooms it closes lost their matches
// and the stakes go back before it is gone.
TEST_P(MatchBooking, AServerThatStopsMidMatchGivesTheStakesBack) {
  Node node(dir_.path(), url_, "main");
  Device host = device(node, "stop-host"), joiner = device(node, "stop-joiner");
  startPrivateMatch(host, joiner, "86427531", 250);
  for (Device* d : {&host, &joiner}) ASSERT_EQ(eventWithCode(*d->client, 65)["content"], "250;4750;500;0");
  node.server.reset();
  auto books = store();
  for (Device* d : {&host, &joiner}) {
    EXPECT_EQ(coins(*books, d->account.id), 5000);
    EXPECT_EQ(rows(*books, d->account.id, "refund"), 1);
  }
  EXPECT_TRUE(books->auditBooks("Coins", 10).empty());
}

// Rematch answers (72): only the players of the match that ended answer, and only once it
// ended; a player of the match who leaves calls the rematch off, told to those who stay.
TEST_P(MatchBooking, ARematchAnswerFromAStrangerOrBeforeTheEndIsRefusedAndALeaverCallsItOff) {
  Node node(dir_.path(), url_, "main");
  Device host = device(node, "again-host"), joiner = device(node, "again-joiner"), third = device(node, "again-third");
  host.client->send(json{{"type", "createRoom"}, {"name", "64208642"},
                         {"options", {{"maxPlayers", 4}, {"customProperties", {{"pc", 100}}}}}});
  ASSERT_FALSE(host.client->waitFor("joined").is_null());
  for (Device* d : {&joiner, &third}) {
    d->client->send(json{{"type", "joinRoom"}, {"name", "64208642"}});
    ASSERT_FALSE(d->client->waitFor("joined").is_null());
  }
  host.client->send(raise(72, 1));
  EXPECT_EQ(eventWithCode(*host.client, 62)["content"], "72;NoMatchEnded;no match of this room has ended to play again");
  host.client->send(raise(171, host.account.id + ";" + joiner.account.id + ";" + third.account.id));
  for (Device* d : {&host, &joiner, &third}) ASSERT_FALSE(eventWithCode(*d->client, 65).is_null());
  joiner.client->send(raise(72, 1));
  EXPECT_EQ(eventWithCode(*joiner.client, 62)["content"], "72;NoMatchEnded;no match of this room has ended to play again")
      << "the match still runs";
  // The others leave the match to the host alone, who wins it; then someone else comes in.
  third.client->send(json{{"type", "leaveRoom"}});
  joiner.client->send(json{{"type", "leaveRoom"}});
  ASSERT_FALSE(eventWithCode(*host.client, 66).is_null());
  Device stranger = device(node, "again-stranger");
  stranger.client->send(json{{"type", "joinRoom"}, {"name", "64208642"}});
  ASSERT_FALSE(stranger.client->waitFor("joined").is_null());
  stranger.client->send(raise(72, 1));
  EXPECT_EQ(eventWithCode(*stranger.client, 62)["content"],
            "72;NotInMatch;only the players of the match that ended answer its rematch");
  stranger.client->send(raise(73, "0;" + host.account.id));
  EXPECT_EQ(eventWithCode(*stranger.client, 62)["content"], "73;RefereeOnly;only the server starts a rematch");
  host.client->send(raise(72, 1));
  EXPECT_EQ(eventWithCode(*host.client, 62)["content"], "72;RematchOff;a player of the match declined the rematch or left");
  EXPECT_TRUE(eventWithCode(*stranger.client, 73, 300ms).is_null()) << "no rematch starts";
  EXPECT_EQ(coins(*store(), host.account.id), 5100) << "one match booked (stake 100, first prize 200), no second stake";
}

INSTANTIATE_TEST_SUITE_P(AllStores, MatchBooking, ::testing::ValuesIn(server::testing::kStoreImplementations),
                         server::testing::storeName);

// Two nodes on one database, each with a match in a room of the same name at the same time:
// every account is charged once and every winner paid once.
TEST(MatchBookingNodes, TwoNodesOnPostgresqlBookTheirMatchesOnce) {
  server::testing::TempDir dirA, dirB;
  const std::string url = server::testing::postgresUrl(dirA.path());
  ASSERT_FALSE(url.empty());
  Node a(dirA.path(), url, "node-a"), b(dirB.path(), url, "node-b");
  Device hostA = device(a, "host-a"), joinerA = device(a, "joiner-a");
  Device hostB = device(b, "host-b"), joinerB = device(b, "joiner-b");
  startPrivateMatch(hostA, joinerA, "11223344", 300);
  startPrivateMatch(hostB, joinerB, "11223344", 300);
  for (Device* d : {&hostA, &joinerA, &hostB, &joinerB}) EXPECT_EQ(eventWithCode(*d->client, 65)["content"], "300;4700;600;0");
  joinerA.client->send(json{{"type", "leaveRoom"}});
  joinerB.client->send(json{{"type", "leaveRoom"}});
  EXPECT_EQ(eventWithCode(*hostA.client, 66)["content"].get<std::string>().rfind("600;5300;node-a/", 0), 0u);
  EXPECT_EQ(eventWithCode(*hostB.client, 66)["content"].get<std::string>().rfind("600;5300;node-b/", 0), 0u);
  std::string error;
  auto books = server::openStore(url, dirA.path(), error, {.allowNotDurable = true});
  ASSERT_TRUE(books) << error;
  for (Device* d : {&hostA, &hostB}) EXPECT_EQ(std::stoll(books->userData(d->account.id, true, {"Coins"}).at(0).value), 5300);
  for (Device* d : {&joinerA, &joinerB})
    EXPECT_EQ(std::stoll(books->userData(d->account.id, true, {"Coins"}).at(0).value), 4700);
  EXPECT_TRUE(books->auditBooks("Coins", 10).empty());
}

// The record of a refereed match, served by the backend: its players list it with their place
// and prize and open it; another account does not, unless given its share code; a guessed
// code or a match that does not exist gets a clear refusal.
TEST_P(MatchBooking, AFinishedMatchIsRecordedAndOpensForItsPlayersAndThroughItsShareCode) {
  Node node(dir_.path(), url_, "main");
  Device host = device(node, "host-device"), joiner = device(node, "joiner-device");
  const TestAccount stranger = newTestAccount(node.server->port(), "stranger-device");
  backendPost(node, "/backend/displayName", {{"displayName", "Mira"}}, host.account.session);
  startPrivateMatch(host, joiner, "13572468", 200);
  ASSERT_FALSE(eventWithCode(*host.client, 65).is_null());
  // The first seat in the turn order rolls, then the other leaves: the match is decided.
  Device& first = host.account.id < joiner.account.id ? host : joiner;
  Device& second = &first == &host ? joiner : host;
  first.client->send(raise(60, 0));
  ASSERT_FALSE(eventWithCode(*second.client, 50).is_null());
  second.client->send(json{{"type", "leaveRoom"}});
  ASSERT_FALSE(eventWithCode(*first.client, 66).is_null());

  const auto post = [&](const std::string& path, const json& body, const std::string& session) {
    return backendPost(node, path, body, session);
  };
  json listed;
  ASSERT_TRUE(eventually([&] {
    listed = post("/backend/matches/list", json::object(), first.account.session);
    return listed["matches"].size() == 1;
  })) << listed.dump();
  const json& match = listed["matches"][0];
  EXPECT_EQ(match["stake"], 200);
  EXPECT_EQ(match["place"], 1);
  EXPECT_EQ(match["prize"], 400);
  EXPECT_EQ(match["players"].size(), 2u);
  const int faces = listed["faces"][0].get<int>() + listed["faces"][1].get<int>() + listed["faces"][2].get<int>() +
                    listed["faces"][3].get<int>() + listed["faces"][4].get<int>() + listed["faces"][5].get<int>();
  EXPECT_EQ(faces, 1) << "the one roll counts in the roller's lifetime faces";
  EXPECT_EQ(post("/backend/matches/list", json::object(), second.account.session)["matches"][0]["place"], 0)
      << "a leaver has no place";

  const json id = match["id"];
  const json own = post("/backend/matches/record", {{"id", id}}, second.account.session);
  ASSERT_TRUE(own.contains("record")) << own.dump();
  EXPECT_EQ(own["record"]["steps"][0][0], "roll");
  EXPECT_EQ(own["record"]["steps"].back()[0], "pass");
  // The viewer is told the seats' display names, the ones the history lists.
  std::multiset<std::string> listedNames, recordNames;
  for (const auto& player : match["players"]) listedNames.insert(player["displayName"].get<std::string>());
  for (const auto& name : own["names"]) recordNames.insert(name.get<std::string>());
  EXPECT_EQ(recordNames, listedNames);
  EXPECT_EQ(recordNames.count("Mira"), 1u) << "the host's display name, not his account id";
  EXPECT_EQ(post("/backend/matches/record", {{"id", id}}, stranger.session)["error"], "match_not_yours");
  EXPECT_EQ(post("/backend/matches/record", {{"id", id.get<int>() + 99}}, first.account.session)["error"], "match_unknown");
  EXPECT_EQ(post("/backend/matches/share", {{"id", id}}, stranger.session)["error"], "match_not_yours");

  const std::string code = post("/backend/matches/share", {{"id", id}}, first.account.session)["code"];
  EXPECT_EQ(code.size(), 12u);
  const json shared = post("/backend/matches/shared", {{"code", code}}, stranger.session);
  EXPECT_EQ(shared["record"], own["record"]) << "the code opens the replay for another account";
  const json guessed = post("/backend/matches/shared", {{"code", "ABCDEFGHJKLM"}}, stranger.session);
  EXPECT_EQ(guessed["error"], "share_code_unknown");
  EXPECT_EQ(guessed["message"], "No replay has this share code");
}

// A spectator of a friend's match: a private match only when its host allows it; the players
// are told how many watch; the spectator sees every step a delay after it happened (shortened
// here from 10 s) and ends on the board the match ended on, the one its record replays to.
TEST_P(MatchBooking, ASpectatorSeesTheMatchADelayBehindAndEndsOnTheSameBoard) {
  constexpr auto kDelay = 400ms;
  Node node(dir_.path(), url_, "main", kDelay);
  Device host = device(node, "host-device"), joiner = device(node, "joiner-device");
  Device shut = device(node, "shut-device"), shutJoiner = device(node, "shut-joiner-device");
  Device watcher = device(node, "watcher-device");
  // A private match whose host does not allow watching is refused.
  startPrivateMatch(shut, shutJoiner, "97531864", 0);
  ASSERT_FALSE(eventWithCode(*shutJoiner.client, 171).is_null());
  watcher.client->send(json{{"type", "watchPlayer"}, {"account", shut.account.id}});
  EXPECT_EQ(watcher.client->waitFor("error")["code"], "NotWatchable");
  watcher.client->send(json{{"type", "watchPlayer"}, {"account", "nobody-plays-here"}});
  EXPECT_EQ(watcher.client->waitFor("error")["code"], "NotPlaying");

  host.client->send(json{{"type", "createRoom"}, {"name", "86420975"},
                         {"options", {{"maxPlayers", 4}, {"customProperties", {{"pc", 0}, {"sw", 1}}}}}});
  ASSERT_FALSE(host.client->waitFor("joined").is_null());
  joiner.client->send(json{{"type", "joinRoom"}, {"name", "86420975"}});
  ASSERT_FALSE(joiner.client->waitFor("joined").is_null());
  host.client->send(raise(171, host.account.id + ";" + joiner.account.id));
  ASSERT_FALSE(eventWithCode(*joiner.client, 171).is_null());

  // Nobody turns watching on or off later, nor names a count of his own.
  for (const char* key : {"sw", "wc"}) {
    joiner.client->send(json{{"type", "setProperties"}, {"properties", {{key, 1}}}});
    EXPECT_EQ(joiner.client->waitFor("error")["code"], "FixedProperty") << key;
  }
  watcher.client->send(json{{"type", "watchPlayer"}, {"account", joiner.account.id}});
  const json watching = watcher.client->waitFor("watching");
  ASSERT_FALSE(watching.is_null());
  EXPECT_EQ(watching["delayMs"], kDelay.count());
  EXPECT_EQ(watching["match"]["seats"].size(), 2u);
  json counted;
  ASSERT_TRUE(eventually([&] {
    counted = host.client->waitFor("propertiesChanged", 1s);
    return !counted.is_null() && counted["properties"].contains("wc");
  }));
  EXPECT_EQ(counted["properties"]["wc"], 1) << "the players are told one watches";
  watcher.client->send(raise(60, 0));
  EXPECT_EQ(watcher.client->waitFor("error")["code"], "NotInRoom") << "a spectator cannot act";

  // Six turns: the player on turn rolls and hands over; then the second leaves.
  Device* seats[] = {host.account.id < joiner.account.id ? &host : &joiner, host.account.id < joiner.account.id ? &joiner : &host};
  const auto firstRoll = std::chrono::steady_clock::now();
  for (int turn = 0; turn < 6; ++turn) {
    Device& on = *seats[turn % 2];
    on.client->send(raise(60, turn % 2));
    ASSERT_FALSE(eventWithCode(*on.client, 50).is_null());
    on.client->send(raise(172, turn % 2));
  }
  seats[1]->client->send(raise(175, "Well played"));
  seats[1]->client->send(json{{"type", "leaveRoom"}});

  json steps = json::array();
  bool ended = false, chatted = false;
  std::optional<std::chrono::steady_clock::duration> firstSeen;
  for (int i = 0; i < 100 && !ended; ++i) {
    const auto message = watcher.client->next(3s);
    if (!message) break;
    const std::string type = (*message)["type"];
    if (type == "watchSteps") {
      if (!firstSeen) firstSeen = std::chrono::steady_clock::now() - firstRoll;
      for (const auto& step : (*message)["steps"]) steps.push_back(step);
    }
    chatted = chatted || (type == "watchChat" && (*message)["content"] == "Well played");
    ended = type == "watchEnded";
  }
  ASSERT_TRUE(ended);
  EXPECT_TRUE(chatted) << "the chat reaches the spectator too";
  ASSERT_TRUE(firstSeen);
  EXPECT_GE(*firstSeen, kDelay) << "nothing reaches the spectator before the delay";

  // The spectator's board at the end is the one the stored record ends on.
  const auto post = [&](const std::string& path, const json& body, const std::string& session) {
    return backendPost(node, path, body, session);
  };
  json listed;
  ASSERT_TRUE(eventually([&] {
    listed = post("/backend/matches/list", json::object(), host.account.session);
    return listed["matches"].size() == 1;
  }));
  const json record = post("/backend/matches/record", {{"id", listed["matches"][0]["id"]}}, host.account.session)["record"];
  EXPECT_EQ(steps, record["steps"]);
  replay::MatchReplay seen;
  std::string why;
  auto stored = replay::readReplayJson(record.dump(), why);
  ASSERT_TRUE(stored) << why;
  seen = *stored;
  seen.steps.clear();
  for (const auto& step : steps) {
    const std::string kind = step[0];
    seen.steps.push_back({kind == "roll" ? replay::StepKind::Roll : kind == "move" ? replay::StepKind::Move
                          : kind == "bonus" ? replay::StepKind::Bonus : replay::StepKind::Pass,
                          step[1].get<std::uint8_t>(), step[2].get<std::uint8_t>(), step[3].get<std::uint32_t>()});
  }
  const auto watched = replay::ReplayTimeline::build(seen, why), replayed = replay::ReplayTimeline::build(*stored, why);
  ASSERT_TRUE(watched && replayed) << why;
  EXPECT_EQ(rules::stateText(watched->finalState()), rules::stateText(replayed->finalState()));
  EXPECT_GE(watched->frames(), 8u) << "the rolls, hand-overs and the leave";
}

}  // namespace
}  // namespace quorvana::testing
