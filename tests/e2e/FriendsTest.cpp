// End to end: friends, presence, invitations and private rooms by code, through a real
// quorvana-server and real `quorvana bot` processes that act through the game's screens.
// Each bot prints what it saw as JSON lines with an "event" field (docs/bot.md, "Friends").
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "e2e/BotLog.h"
#include "e2e/E2eProcesses.h"
#include "platform/core/World.h"
#include "platform/net/NetBackend.h"
#include "platform/net/NetChatClient.h"
#include "platform/net/NetLoop.h"
#include "state/MyPlayerData.h"

namespace quorvana::testing {
namespace {

constexpr double kMatchBound = 400.0;  // wall seconds for a match of two at the time scale below
const char* const kTimeScale = "8";

// The event lines of one kind a bot printed so far.
std::vector<nlohmann::json> events(const BotRun& bot, const std::string& kind) {
  std::vector<nlohmann::json> out;
  for (const auto& line : bot.matches())
    if (line.is_object() && line.value("event", "") == kind) out.push_back(line);
  return out;
}

std::vector<nlohmann::json> matchLines(const BotRun& bot) {
  std::vector<nlohmann::json> out;
  for (const auto& line : bot.matches())
    if (line.is_object() && line.contains("room")) out.push_back(line);
  return out;
}

// The last event of `kind` (a restarted bot appends to the same output).
nlohmann::json latest(const BotRun& bot, const std::string& kind) {
  const auto found = events(bot, kind);
  return found.empty() ? nlohmann::json() : found.back();
}

// Waits (bounded) until `bot` printed an event of `kind`; the first such line, or null.
nlohmann::json awaitEvent(BotRun& bot, const std::string& kind, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    auto found = events(bot, kind);
    if (!found.empty()) return found.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

// Presence lines about `friendId` as (status, wall ms).
std::vector<std::pair<std::string, long long>> presenceOf(const BotRun& bot, const std::string& friendId) {
  std::vector<std::pair<std::string, long long>> out;
  for (const auto& line : events(bot, "presence"))
    if (line.value("friend", "") == friendId) out.emplace_back(line.value("status", ""), std::atoll(line.value("wallMs", "0").c_str()));
  return out;
}

long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class Friends : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    server_ = std::make_unique<ServerRun>(folder_ / "data", folder_ / "server.log", std::vector<std::string>{"--social-standin"});
    ASSERT_GT(server_->start(), 0) << readFile(folder_ / "server.log");
  }
  void TearDown() override {
    server_.reset();
    if (!HasFailure()) std::filesystem::remove_all(folder_);
  }
  std::unique_ptr<BotRun> bot(const std::string& name) { return std::make_unique<BotRun>(folder_, name); }
  std::string describe(const BotRun& a, const BotRun& b) const {
    return a.name() + ": " + readFile(folder_ / (a.name() + ".out")) + a.err() + "\n" + b.name() + ": " +
           readFile(folder_ / (b.name() + ".out")) + b.err();
  }

  std::filesystem::path folder_;
  std::unique_ptr<ServerRun> server_;
};

// Ann (with a ";" in her new name and a new avatar) hosts a private room, Ben joins it by its
// code; in the match Ann asks Ben for friendship and Ben accepts. Then, after restarts: each
// sees the other come online and go offline (Ben switches four settings off meanwhile); Ann
// invites Ben into a room for 200, Ben accepts and both play it for that stake, and Ann's
// second friend request meets Ben's switched-off friend requests, while her match's menu, which
// knows Ben for a friend, offers none.
TEST_F(Friends, BecomeFriendsSeePresenceAndPlayAnInvitation) {
  // 1. A private match by code, with the friend request inside it.
  auto ann = bot("ann1");
  ann->start(server_->url(), {"--private", "host", "--stake", "100", "--befriend", "--name", "Ann;Lee", "--avatar", "3",
                              "--time-scale", kTimeScale});
  const auto room = awaitEvent(*ann, "privateRoom", 60);
  ASSERT_FALSE(room.is_null()) << ann->err();
  const std::string code = room.value("code", "");
  ASSERT_EQ(code.size(), 8u);
  auto ben = bot("ben1");
  ben->start(server_->url(), {"--private", code, "--accept-friends", "--time-scale", kTimeScale});
  ASSERT_EQ(ann->wait(kMatchBound), 0) << describe(*ann, *ben);
  ASSERT_EQ(ben->wait(60), 0) << describe(*ann, *ben);
  const std::string annId = events(*ann, "menu").at(0).value("account", "");
  const std::string benId = events(*ben, "menu").at(0).value("account", "");
  const auto request = events(*ben, "friendRequest");
  ASSERT_EQ(request.size(), 1u) << describe(*ann, *ben);
  EXPECT_EQ(request[0].value("text", ""), "Ann;Lee want to add you to Friends");
  for (const auto* who : {ann.get(), ben.get()}) {
    const auto played = matchLines(*who);
    ASSERT_EQ(played.size(), 1u) << describe(*ann, *ben);
    EXPECT_EQ(played[0].value("room", ""), code);
    EXPECT_EQ(played[0].value("stake", 0), 100);
    // Ann's new name and avatar reached both seats of the match.
    const auto ids = played[0]["players"].get<std::vector<std::string>>();
    const auto names = played[0]["names"].get<std::vector<std::string>>();
    const auto avatars = played[0]["avatars"].get<std::vector<std::string>>();
    const auto at = std::find(ids.begin(), ids.end(), annId) - ids.begin();
    ASSERT_LT(at, static_cast<long>(ids.size()));
    EXPECT_EQ(names[at], "Ann;Lee");
    EXPECT_EQ(avatars[at], "3");
  }
  EXPECT_NE(ann->log().find("Added friend successfully"), std::string::npos);
  EXPECT_NE(ben->log().find("Added friend successfully"), std::string::npos);

  // 2. Presence: Ann waits in her friends menu; Ben comes (his friend requests switched off
  // this time) and goes.
  auto annStay = std::make_unique<BotRun>(folder_, "ann1");  // the same device: its profile
  annStay->start(server_->url(), {"--stay", "40"});
  ASSERT_FALSE(awaitEvent(*annStay, "presence", 30).is_null()) << annStay->err();
  const long long benStarted = nowMs();
  auto benStay = std::make_unique<BotRun>(folder_, "ben1");
  benStay->start(server_->url(), {"--stay", "6", "--switch-off", "Sounds", "Vibrations", "Notifications", "FriendsRequests"});
  ASSERT_EQ(benStay->wait(60), 0) << benStay->err();
  const long long benGone = nowMs();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  annStay->kill();
  // Ben saw Ann online (her device was up before his).
  const auto annSeen = presenceOf(*benStay, annId);
  ASSERT_FALSE(annSeen.empty()) << describe(*annStay, *benStay);
  EXPECT_EQ(annSeen.back().first, "Online") << describe(*annStay, *benStay);
  EXPECT_EQ(latest(*annStay, "menu").value("name", ""), "Ann;Lee");  // the name survived the restart
  const auto benSeen = presenceOf(*annStay, benId);
  const auto online = std::find_if(benSeen.begin(), benSeen.end(), [&](const auto& s) { return s.first == "Online" && s.second >= benStarted; });
  ASSERT_NE(online, benSeen.end()) << describe(*annStay, *benStay);
  const auto offline = std::find_if(online, benSeen.end(), [](const auto& s) { return s.first == "Offline"; });
  ASSERT_NE(offline, benSeen.end()) << describe(*annStay, *benStay);
  // Ben's status is set as he logs in, about when his menu shows; he is gone when his process
  // has ended.
  const long long benMenu = std::atoll(latest(*benStay, "menu").value("wallMs", "0").c_str());
  EXPECT_LE(online->second - benMenu, 2000) << "online seen " << online->second - benMenu << " ms after Ben's menu";
  EXPECT_LE(offline->second - benGone, 2000) << "offline seen " << offline->second - benGone << " ms after Ben's exit";
  EXPECT_EQ(latest(*benStay, "settings").value("settings", ""),
            "EnableSounds=1,EnableVibrations=1,EnableNotifications=1,EnableFriendsRequestes=1,EnablePrivateRoomRequestes=0");

  // 3. The invitation: Ben waits for one, Ann hosts a room for 200 and invites her online
  // friends from the room's empty seat; she asks again for friendship, which Ben now refuses
  // by his settings.
  auto benInvited = std::make_unique<BotRun>(folder_, "ben1");
  benInvited->start(server_->url(), {"--accept-invitations", "--time-scale", kTimeScale});
  const std::size_t benMenus = events(*benInvited, "menu").size();
  const auto menuEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (events(*benInvited, "menu").size() == benMenus && std::chrono::steady_clock::now() < menuEnd)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Every switch survived the restart.
  EXPECT_EQ(latest(*benInvited, "menu").value("settings", ""),
            "EnableSounds=1,EnableVibrations=1,EnableNotifications=1,EnableFriendsRequestes=1,EnablePrivateRoomRequestes=0");
  auto annHost = std::make_unique<BotRun>(folder_, "ann1");
  annHost->start(server_->url(), {"--private", "host", "--invite-friends", "--stake", "200", "--befriend", "--befriend-menu",
                                  "--time-scale", kTimeScale});
  ASSERT_EQ(annHost->wait(kMatchBound), 0) << describe(*annHost, *benInvited);
  ASSERT_EQ(benInvited->wait(60), 0) << describe(*annHost, *benInvited);
  const auto invitation = events(*benInvited, "invitation");
  ASSERT_EQ(invitation.size(), 1u);
  EXPECT_EQ(invitation[0].value("text", ""), "Ann;Lee invite you to private room.");
  EXPECT_EQ(invitation[0].value("stake", ""), "200");
  const auto hosted = matchLines(*annHost), joined = matchLines(*benInvited);
  ASSERT_EQ(hosted.size(), 2u);  // the first match and this one
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_EQ(hosted.back().value("room", ""), joined.back().value("room", ""));
  EXPECT_EQ(hosted.back().value("room", ""), latest(*annHost, "privateRoom").value("code", ""));
  for (const auto& played : {hosted.back(), joined.back()}) {
    EXPECT_EQ(played.value("stake", 0), 200);
    const int change = played.value("coinsAfter", 0) - played.value("coinsBefore", 0);
    EXPECT_TRUE(change == -200 || change > 0) << played.dump();
  }
  EXPECT_NE(benInvited->log().find("Invitations OFF"), std::string::npos) << "the friend request of the second match";
  // The match's menu knows Ben for a friend already: it offers no friend request.
  const auto fromMenu = events(*annHost, "friendAsked");
  const auto viaMenu = std::find_if(fromMenu.begin(), fromMenu.end(), [](const auto& e) { return e.value("via", "") == "menu"; });
  ASSERT_NE(viaMenu, fromMenu.end()) << describe(*annHost, *benInvited);
  EXPECT_EQ(viaMenu->value("friend", ""), benId);
  EXPECT_EQ(viaMenu->value("sent", ""), "false");
}

// A room of four fills by its code from three other devices started at once; a wrong code
// shows the not-found dialog and changes nothing.
TEST_F(Friends, PrivateRoomOfFourFillsByCodeAndAWrongCodeChangesNothing) {
  auto host = bot("host");
  host->start(server_->url(), {"--private", "host", "--private-players", "4", "--stake", "50", "--time-scale", kTimeScale});
  const auto room = awaitEvent(*host, "privateRoom", 60);
  ASSERT_FALSE(room.is_null()) << host->err();
  const std::string code = room.value("code", "");
  std::vector<std::unique_ptr<BotRun>> guests;
  for (int i = 0; i < 3; ++i) guests.push_back(bot("guest" + std::to_string(i)));
  for (auto& guest : guests) guest->start(server_->url(), {"--private", code, "--time-scale", kTimeScale});
  auto wrong = bot("wrong");
  std::string wrongCode = code;
  wrongCode[0] = wrongCode[0] == '9' ? '1' : static_cast<char>(wrongCode[0] + 1);
  wrong->start(server_->url(), {"--private", wrongCode, "--time-scale", kTimeScale});
  ASSERT_FALSE(awaitEvent(*host, "start", 120).is_null()) << host->err();
  // Every device loads the match of that room (the match itself is not played out here).
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto loaded = [&](const BotRun& b) { return b.log().find("Load game scene") != std::string::npos; };
  while (std::chrono::steady_clock::now() < end &&
         !(loaded(*host) && std::all_of(guests.begin(), guests.end(), [&](const auto& g) { return loaded(*g); })))
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(events(*host, "start").at(0).value("players", ""), "4");
  for (auto& guest : guests) {
    EXPECT_TRUE(loaded(*guest)) << guest->name() << ": " << guest->err();
    EXPECT_NE(guest->log().find("Joined room " + code), std::string::npos) << guest->name();
    EXPECT_NE(guest->log().find("Joined by id!"), std::string::npos) << guest->name();
  }
  ASSERT_EQ(wrong->wait(60), 0) << wrong->err();
  const auto notFound = events(*wrong, "codeNotFound");
  ASSERT_EQ(notFound.size(), 1u);
  const auto menu = events(*wrong, "menu").at(0);
  EXPECT_EQ(notFound[0].value("coins", ""), menu.value("coins", ""));
  EXPECT_EQ(notFound[0].value("joinedByID", ""), "false");
  EXPECT_EQ(notFound[0].value("inRoom", ""), "false");
  EXPECT_EQ(notFound[0].value("payoutCoins", ""), "50");  // the configuration screen's stake, untouched
  host->kill();
  for (auto& guest : guests) guest->kill();
}

// A social login of a stand-in user makes an account with the user's name and picture and is
// logged in again at the next start; linking an existing guest keeps his coins (and adds the
// link's reward); switching user leaves nothing of the social login on the device.
TEST_F(Friends, SocialLoginLinkAndSwitchUser) {
  auto ada = bot("ada");
  ada->start(server_->url(), {"--social-user", "100001", "--stay", "2"});
  ASSERT_EQ(ada->wait(90), 0) << ada->err();
  const auto first = latest(*ada, "menu");
  EXPECT_EQ(first.value("name", ""), "Ada Lindqvist");
  EXPECT_EQ(first.value("avatar", ""), "fb");
  EXPECT_EQ(latest(*ada, "stayEnd").value("socialPicture", ""), "200x200");
  ada->start(server_->url(), {"--stay", "1"});  // the stored social login, without the dialog
  ASSERT_EQ(ada->wait(90), 0) << ada->err();
  EXPECT_EQ(latest(*ada, "menu").value("account", ""), first.value("account", ""));

  auto gus = bot("gus");
  gus->start(server_->url(), {"--stay", "1"});
  ASSERT_EQ(gus->wait(90), 0) << gus->err();
  const auto guest = latest(*gus, "menu");
  gus->start(server_->url(), {"--link-social", "100002", "--stay", "1"});
  ASSERT_EQ(gus->wait(90), 0) << gus->err();
  const auto linked = latest(*gus, "linked");
  ASSERT_FALSE(linked.is_null()) << gus->err();
  EXPECT_EQ(latest(*gus, "menu").value("account", ""), guest.value("account", ""));
  EXPECT_EQ(std::stoi(linked.value("coins", "0")), std::stoi(guest.value("coins", "0")) + 15000);
  EXPECT_EQ(linked.value("name", ""), "Bruno Okafor");
  EXPECT_EQ(linked.value("LoggedType", ""), "Facebook");
  EXPECT_EQ(linked.value("linkButtonShown", ""), "false");
  EXPECT_EQ(latest(*gus, "stayEnd").value("coins", ""), linked.value("coins", ""));

  ada->start(server_->url(), {"--switch-user"});
  ASSERT_EQ(ada->wait(90), 0) << ada->err();
  const auto switched = latest(*ada, "switchedUser");
  for (const char* field : {"LoggedType", "facebookIDMy", "avatarMyUrl", "facebookAvatar", "nameMy"})
    EXPECT_EQ(switched.value(field, "?"), "") << field;
  EXPECT_EQ(switched.value("socialToken", ""), "none");
  EXPECT_EQ(readFile(ada->profile() / "prefs.json").find("LoggedType"), std::string::npos);
  ada->start(server_->url(), {"--stay", "1"});  // the login screen again: a guest this time
  ASSERT_EQ(ada->wait(90), 0) << ada->err();
  EXPECT_NE(latest(*ada, "menu").value("account", ""), first.value("account", ""));
  EXPECT_NE(latest(*ada, "menu").value("name", ""), "Ada Lindqvist");
}

// Another player sends Ben an invitation whose text claims Ann's name: Ben's dialog names the
// account the chat service stamped on the message, with that account's own name.
TEST_F(Friends, AForgedInvitationShowsTheRealSender) {
  auto ben = bot("ben");
  ben->start(server_->url(), {"--accept-invitations"});
  const auto menu = awaitEvent(*ben, "menu", 60);
  ASSERT_FALSE(menu.is_null()) << ben->err();
  const std::string benId = menu.value("account", "");

  World world;
  NetLoop loop;
  NetBackend backend(loop, world, server_->url());
  NetChatClient chat(loop, world, webSocketUrl(server_->url(), "/chat"));
  auto pump = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      world.frame(0.01);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  };
  std::optional<BackendResult> login, written;
  backend.loginWithCustomId("mallory-device", true, [&](BackendResult r, LoginResult) { login = r; });
  ASSERT_TRUE(pump([&] { return login.has_value(); }) && login->ok) << (login ? login->error : "no answer");
  backend.updateUserData({{MyPlayerData::PlayerName, "Mallory"}}, [&](BackendResult r) { written = r; });
  std::string token;
  bool tokenAnswered = false;
  backend.getServiceToken("chat", [&](BackendResult, std::string t) {
    token = t;
    tokenAnswered = true;
  });
  ASSERT_TRUE(pump([&] { return written.has_value() && tokenAnswered; }) && written->ok && !token.empty());
  ASSERT_TRUE(chat.connect({"1.4", backend.loggedInAccount(), token, nullptr}));
  ASSERT_TRUE(pump([&] { return chat.connected(); }));
  ASSERT_TRUE(chat.sendPrivateMessage(benId, "INVITE_TO_PLAY_PRIVATE;Ann;Lee;50;12345678"));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (events(*ben, "invitation").empty() && std::chrono::steady_clock::now() < end) {
    world.frame(0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  chat.disconnect();
  ben->kill();
  const auto invitation = events(*ben, "invitation");
  ASSERT_EQ(invitation.size(), 1u) << ben->err();
  EXPECT_EQ(invitation[0].value("text", ""), "Mallory invite you to private room.");
  EXPECT_EQ(invitation[0].value("stake", ""), "50");
  EXPECT_NE(ben->log().find("Invitation from " + backend.loggedInAccount() + " (Mallory) to room 12345678"), std::string::npos);
}

}  // namespace
}  // namespace quorvana::testing
