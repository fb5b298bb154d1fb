// The social network's login and link on a device of the game (fake backend, a social network
// whose name answer the test holds back): the backend login waits for the name, a failed
// picture does not stop it, the login type is stored only once the backend took the login or
// the link, and the link button never starts a match.
#include <gtest/gtest.h>

#include <algorithm>

#include "online/FacebookManager.h"
#include "online/OnlineDevice.h"
#include "online/OnlineManager.h"
#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/SocialNetwork.h"
#include "platform/services/local/LocalRoomClient.h"
#include "platform/services/local/LocalRoomHub.h"
#include "platform/ui/Button.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"

namespace quorvana::testing {
namespace {

// Answers at the next frame, except the name, which waits for release().
class HeldSocialNetwork : public SocialNetworkService {
 public:
  explicit HeldSocialNetwork(World& world) : world_(world) {}
  void logIn(const std::string& userId, const std::vector<std::string>&, std::function<void(SocialAnswer, bool)> done) override {
    // An empty user id is a login that gave no user: the token stays as it was, so one from an
    // earlier login survives.
    if (!userId.empty()) token_ = SocialAccessToken{"token-" + userId, userId};
    // The check of the id is captured by value, since the reference to it may be gone when the
    // posted call runs. The network's answer counts as a success either way; the second argument
    // tells whether somebody logged in.
    world_.post([done, ok = !userId.empty()] { done({true, {}}, ok); });
  }
  std::optional<SocialAccessToken> currentToken() const override { return token_; }
  void logOut() override { token_.reset(); }
  // Holds one question at a time: asking again before release() replaces the earlier callback,
  // which then never runs.
  void myName(std::function<void(SocialAnswer, std::string)> done) override { heldName_ = std::move(done); }
  void myPicture(int, int, std::function<void(SocialAnswer, std::string)> done) override {
    world_.post([done] { done({false, "picture service down"}, {}); });
  }
  void invitableFriends(std::function<void(SocialAnswer, std::vector<SocialFriend>)> done) override {
    world_.post([done] { done({true, {}}, {}); });
  }
  void appRequest(const std::string&, const std::vector<std::string>& to, std::function<void(SocialAppRequestAnswer)> done) override {
    SocialAppRequestAnswer answer;
    // A single recipient's id picks the outcome: "cancel" is cancelled, "refused" gives the error
    // "not_a_friend", and any other id or a longer list counts as sent.
    answer.cancelled = to.size() == 1 && to[0] == "cancel";
    answer.error = to.size() == 1 && to[0] == "refused" ? "not_a_friend" : "";
    answer.raw = answer.cancelled ? "cancelled" : answer.error.empty() ? "{\"request\":\"1\"}" : answer.error;
    world_.post([done, answer] { done(answer); });
  }
  void shareLink(const std::string&, const std::string&, std::function<void(SocialAnswer)> done) override {
    world_.post([done] { done({true, {}}); });
  }
  void downloadPicture(const std::string&, std::function<void(std::optional<Picture>)> done) override {
    world_.post([done] { done(std::nullopt); });
  }
  bool nameAsked() const { return static_cast<bool>(heldName_); }
  void release(const std::string& name) {
    // The callback is taken out and the member cleared before the call, so a callback that asks
    // for the name again is not wiped afterwards, and nameAsked() turns false. Without a held
    // question nothing happens. The callback runs inside release() and not at a frame, so the
    // tests open a WorldScope around it.
    auto done = std::move(heldName_);
    heldName_ = nullptr;
    if (done) done({true, {}}, name);
  }

 private:
  World& world_;
  std::optional<SocialAccessToken> token_;
  std::function<void(SocialAnswer, std::string)> heldName_;
};

struct SocialDevice {
  // Declared first and so destroyed last: the device is given a plain pointer to the hub.
  std::unique_ptr<LocalRoomHub> hub = std::make_unique<LocalRoomHub>();
  std::shared_ptr<FakeAccounts> accounts = std::make_shared<FakeAccounts>();
  Profile phone;
  std::unique_ptr<OnlineDevice> device;
  std::unique_ptr<HeadlessDriver> driver;
  std::shared_ptr<HeldSocialNetwork> social;
  SocialDevice() {
    device = std::make_unique<OnlineDevice>("phone", accounts, phone, 1, hub.get());
    social = std::make_shared<HeldSocialNetwork>(*device->world);
    // Set before start(), so the device never runs a frame without the held network.
    services(*device->world).social = social;
    driver = std::make_unique<HeadlessDriver>(*device->world, 0.05);
    device->start();
    driver->run(0.2);
  }
  ~SocialDevice() {
    // Runs before any member is destroyed, so the hub still exists while the room client
    // disconnects.
    if (device->rooms) device->rooms->disconnect();
  }
  World& world() { return *device->world; }
  GameManager& gm() { return GameManager::Instance(world()); }
  FacebookManager& manager() { return *findFacebookManager(world()); }
  // Counts calls the backend refused as well: the link made to fail below is counted as one.
  int calls(const std::string& op) const {
    return static_cast<int>(std::count(device->backend->calls.begin(), device->backend->calls.end(), op));
  }
  void chooseInDialog(const std::string& user) {
    WorldScope scope(world());
    manager().answerLoginDialog(user);
  }
};

TEST(SocialLogin, WaitsForTheNameAndGoesOnWithoutThePicture) {
  SocialDevice d;
  // With an old name in place, the check of the stored name at the end would show a login that did
  // not use the network's answer.
  d.gm().nameMy = "Previous Player";  // whoever played on this device before
  {
    WorldScope scope(d.world());
    d.manager().FBLoginWithoutLink();
  }
  ASSERT_TRUE(d.world().findEvenInactive(FacebookManager::kLoginDialogName)->activeSelf());
  d.chooseInDialog("100001");
  // About twenty frames of 0.05 seconds, while the network login needs one: a backend login that
  // did not wait for the name would show in the counts below.
  d.driver->run(1.0);
  ASSERT_TRUE(d.social->nameAsked());
  EXPECT_EQ(d.calls("loginWithSocialToken"), 0) << "the backend login waits for the name";
  EXPECT_FALSE(d.phone.prefs->HasKey("LoggedType")) << "nothing is stored before the backend took the login";
  {
    WorldScope scope(d.world());
    d.social->release("Ada Lindqvist");
  }
  // The online manager can still be null while this is polled, so it is checked before its record.
  ASSERT_TRUE(d.driver->runUntil([&] { return d.device->online() && d.device->online()->recordLoaded(); }, 10.0));
  EXPECT_EQ(d.calls("loginWithSocialToken"), 1);
  const std::string account = d.accounts->socialUsers.at("100001");
  EXPECT_EQ(d.accounts->data[account][MyPlayerData::PlayerName], "Ada Lindqvist");
  EXPECT_EQ(d.phone.prefs->GetString("LoggedType"), "Facebook");
  EXPECT_TRUE(d.world().log().has("Error retreiving image: picture service down"));
}

TEST(SocialLogin, TheLinkStoresTheLoginTypeOnlyOnceItSucceededAndNeverStartsAMatch) {
  SocialDevice d;
  {
    WorldScope scope(d.world());
    // The guest login supplies the account to link and the stored type "Guest" that the refused
    // link must leave alone.
    d.world().find("GuestButton")->GetComponent<Button>()->click();
  }
  ASSERT_TRUE(d.driver->runUntil([&] { return d.device->scene() == "MenuScene"; }, 10.0));
  const int coins = d.gm().myPlayerData.GetCoins();
  // Fails the first link, so that one test sees a refusal and then, on the second press, a
  // success.
  d.device->backend->failNext("linkSocialAccount", 1, false);
  {
    WorldScope scope(d.world());
    d.manager().FBLinkAccount();
  }
  d.chooseInDialog("100002");
  d.driver->run(0.5);
  {
    WorldScope scope(d.world());
    d.social->release("Bruno Okafor");
  }
  d.driver->run(1.0);
  EXPECT_EQ(d.calls("linkSocialAccount"), 1);
  EXPECT_EQ(d.phone.prefs->GetString("LoggedType"), "Guest") << "a refused link changes the login type of nothing";
  // Pressed again, now logged in to the network: the link goes on, no match is looked for.
  {
    WorldScope scope(d.world());
    // The token of the first attempt is still held, so no dialog is answered this time; the name
    // is asked anew and needs its own release.
    d.manager().FBLinkAccount();
  }
  d.driver->run(0.5);
  {
    WorldScope scope(d.world());
    d.social->release("Bruno Okafor");
  }
  d.driver->run(1.0);
  EXPECT_EQ(d.calls("linkSocialAccount"), 2);
  EXPECT_FALSE(d.device->world->findEvenInactive("MatchPlayersCanvas")->activeSelf());
  EXPECT_EQ(d.phone.prefs->GetString("LoggedType"), "Facebook");
  // Measured from before both attempts, so the refused link added nothing and the accepted one
  // paid 15000 once.
  EXPECT_EQ(d.gm().myPlayerData.GetCoins(), coins + 15000);
}

// An invitation pays no coins, sent or not: nothing tells the server a real one from a made-up one.
TEST(SocialLogin, AnInvitationPaysNoCoins) {
  SocialDevice d;
  {
    WorldScope scope(d.world());
    d.manager().FBLoginWithoutLink();
  }
  d.chooseInDialog("100001");
  d.driver->run(0.5);
  {
    WorldScope scope(d.world());
    d.social->release("Ada Lindqvist");
  }
  ASSERT_TRUE(d.driver->runUntil([&] { return d.device->scene() == "MenuScene"; }, 10.0));
  // One more second before the coins are read, so a late change from the login is not taken for an
  // invitation's.
  d.driver->run(1.0);
  const int coins = d.gm().myPlayerData.GetCoins();
  // One recipient for each outcome of the fake: cancelled, refused and sent.
  for (const char* to : {"cancel", "refused", "100002"}) {
    WorldScope scope(d.world());
    d.manager().InviteFriend(to);
    d.driver->run(0.5);
  }
  EXPECT_EQ(d.gm().myPlayerData.GetCoins(), coins);
  // Three logged results show that every answer arrived, so the unchanged coins do not come from
  // requests left unanswered.
  EXPECT_EQ(d.world().log().countContaining("REQUEST RESULT: "), 3u);
}

}  // namespace
}  // namespace quorvana::testing
