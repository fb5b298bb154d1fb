// Logins of the online manager on one device: guest identity and accounts, the automatic
// login and its fall-back to the login screen, retries of requests that found no answer, the
// initial record of a new account, registration checks, forgetting the account.
#include <gtest/gtest.h>

#include <sodium.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "menus/StartScriptController.h"
#include "menus/SwitchUser.h"
#include "online/OnlineDevice.h"
#include "online/OnlineManager.h"
#include "online/StoredLogin.h"
#include "online/TextShapes.h"
#include "platform/core/GameObject.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/services/ChatService.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/SodiumCredentialStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "state/GameManager.h"

namespace quorvana::testing {
namespace {

// A missing object or one without a Button gives false, as does a click that the button refuses,
// so tests assert the result. The scope makes this device's world the current one while the
// click's handlers run.
bool tap(World& world, const char* name) {
  GameObject* object = world.find(name);
  Button* button = object ? object->GetComponent<Button>() : nullptr;
  if (!button) return false;
  WorldScope scope(world);
  return button->click();
}

// Must stay void because ASSERT_NE returns from the function it stands in. A missing field
// therefore ends only this helper; the calling test is marked as failed but goes on.
void type(World& world, const char* name, const std::string& text) {
  GameObject* object = world.findEvenInactive(name);
  ASSERT_NE(object, nullptr) << name;
  object->GetComponent<Text>()->text = text;
}

bool shown(World& world, const char* name) {
  GameObject* object = world.findEvenInactive(name);
  return object && object->activeInHierarchy();
}

// The marker "<hidden>" keeps a label that isn't on screen apart from one that is shown but empty;
// a plain "" would make the two look alike.
std::string shownText(World& world, const char* name) {
  GameObject* object = world.findEvenInactive(name);
  return object && object->activeInHierarchy() ? object->GetComponent<Text>()->text : std::string("<hidden>");
}

// Runs `device` through a guest login from the login screen until its record has loaded.
void guestLogin(OnlineDevice& device, HeadlessDriver& driver) {
  device.start();
  // One step lets the login screen come up before the tap, which fails if the button can't be
  // found yet.
  driver.step();
  ASSERT_TRUE(tap(*device.world, "GuestButton"));
  // The null check comes first because the condition is polled from the first step on, when the
  // online manager may not be there. Up to 10 seconds of the world's time are allowed.
  ASSERT_TRUE(driver.runUntil([&] { return device.online() && device.online()->recordLoaded(); }, 10.0));
}

// A device that logged in with this e-mail account before and keeps `storedPassword`.
Profile emailProfile(const char* storedPassword, bool inClear = false) {
  Profile phone;
  phone.prefs->SetString("LoggedType", "EmailAccount");
  phone.prefs->SetString("email_account", "nia@example.org");
  if (inClear)
    phone.prefs->SetString("password", storedPassword);
  else
    phone.credentials->set("password", storedPassword);
  // Profile holds its stores by shared pointer, so a device built from a copy writes into the same
  // preferences and credentials. Tests rely on this when they read phone.prefs or
  // phone.credentials after the device has run.
  return phone;
}

// nia's phone after the game logged her in by e-mail once: it keeps her device token.
Profile phoneAfterEmailLogin(const std::shared_ptr<FakeAccounts>& accounts) {
  // The account has to be in the shared accounts before the device starts, since the stored login
  // is tried without a tap.
  accounts->emails["nia@example.org"] = {"secret1", accounts->newAccount()};
  Profile phone = emailProfile("secret1");
  OnlineDevice device("phone", accounts, phone);
  HeadlessDriver driver(*device.world, 0.05);
  device.start();
  // EXPECT rather than ASSERT, because this function returns a value and ASSERT only compiles in a
  // void function.
  EXPECT_TRUE(driver.runUntil([&] { return device.online() && device.online()->recordLoaded(); }, 10.0));
  // The device is destroyed on return, like a program that exits. What it stored lives on in the
  // profile's shared stores, ready for the next device built from them.
  return phone;
}

// The program starts again on `phone`: nia's account logs in by its device token, no password.
void expectLoginByDeviceAfterRestart(const std::shared_ptr<FakeAccounts>& accounts, const Profile& phone) {
  OnlineDevice restarted("phone", accounts, phone);
  HeadlessDriver driver(*restarted.world, 0.05);
  restarted.start();
  ASSERT_TRUE(driver.runUntil([&] { return restarted.online() && restarted.online()->recordLoaded(); }, 10.0));
  EXPECT_EQ(restarted.online()->accountId, accounts->emails["nia@example.org"].account);
  // Reaching the right account isn't enough, as the password would lead to the same one. The
  // recorded calls show which way was taken: the token login must be among them and the e-mail
  // login must not.
  const auto& calls = restarted.backend->calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "loginWithDeviceToken"), calls.end());
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "loginWithEmail"), calls.end()) << "no password to send";
}

TEST(Login, AGuestKeepsHisAccountOnHisDeviceAndANewDeviceMakesANewOne) {
  auto accounts = std::make_shared<FakeAccounts>();
  Profile phone;
  std::string first;
  {
    // The block ends this device before the next one is built on the same profile, so the second
    // login can use only what the profile and the accounts kept.
    OnlineDevice device("phone", accounts, phone);
    HeadlessDriver driver(*device.world, 0.05);
    device.start();
    driver.step();
    EXPECT_TRUE(device.startScreen()->loginScreenShown()) << "nothing stored: the login screen, nobody logged in";
    // With no stored login type the start must not contact the backend at all; the first call may
    // come only after the tap.
    EXPECT_TRUE(device.backend->calls.empty());
    ASSERT_TRUE(tap(*device.world, "GuestButton"));
    ASSERT_TRUE(driver.runUntil([&] { return device.online()->recordLoaded(); }, 10.0));
    first = device.online()->accountId;
    const std::string id = phone.prefs->GetString("unique_identifier");
    EXPECT_TRUE(isGuidText(id)) << id;
    EXPECT_EQ(phone.prefs->GetString("LoggedType"), "Guest");
    const UserData& record = accounts->data[first];
    EXPECT_EQ(record.at("Coins"), "5000");
    EXPECT_EQ(record.at("TitleFirstLogin"), "1");
    EXPECT_EQ(record.at("LoggedType"), "Guest");
    EXPECT_TRUE(isNameWithDigits(record.at("PlayerName"), "Guest", 6, '8')) << record.at("PlayerName");
    // The display name is the account id itself, unlike PlayerName in the record, which is the
    // generated guest name.
    EXPECT_EQ(accounts->displayNames[first], first);
  }
  accounts->data[first]["Coins"] = "1234";  // he played; a later login never resets the coins
  {
    OnlineDevice again("phone", accounts, phone);
    HeadlessDriver driver(*again.world, 0.05);
    again.start();
    ASSERT_TRUE(driver.runUntil([&] { return again.online() && again.online()->recordLoaded(); }, 10.0));
    EXPECT_EQ(again.online()->accountId, first) << "the automatic login reuses the device's identifier";
    // Both sides are checked: the account's record still holds 1234, and the game's own copy took
    // that value rather than the 5000 of a new account.
    EXPECT_EQ(accounts->data[first]["Coins"], "1234");
    EXPECT_EQ(GameManager::Instance(*again.world).myPlayerData.GetCoins(), 1234);
  }
  // No profile is passed, so the tablet has no stored identifier and nobody logged in, although it
  // shares the accounts with the phone.
  OnlineDevice other("tablet", accounts);
  HeadlessDriver driver(*other.world, 0.05);
  guestLogin(other, driver);
  EXPECT_NE(other.online()->accountId, first);
  EXPECT_EQ(accounts->displayNames[other.online()->accountId], other.online()->accountId);
}

TEST(Login, AWrongStoredEmailPasswordShowsTheLoginScreen) {
  auto accounts = std::make_shared<FakeAccounts>();
  accounts->emails["nia@example.org"] = {"secret1", accounts->newAccount()};
  Profile phone = emailProfile("old-secret");
  OnlineDevice device("phone", accounts, phone);
  HeadlessDriver driver(*device.world, 0.05);
  device.start();
  driver.run(7.0);  // past the splash's wait
  // Dropping the login type stops the next start from trying the refused login again, while the
  // address stays for the user.
  EXPECT_FALSE(phone.prefs->HasKey("LoggedType")) << "only the login type goes";
  EXPECT_EQ(phone.prefs->GetString("email_account"), "nia@example.org");
  EXPECT_TRUE(device.startScreen()->loginScreenShown());
  EXPECT_TRUE(shown(*device.world, "LoginInvalid"));
  // The form logs in with what is typed, not with the stored password.
  type(*device.world, "LoginEmail", "nia@example.org");
  type(*device.world, "LoginPassword", "secret1");
  ASSERT_TRUE(tap(*device.world, "LoginButton"));
  ASSERT_TRUE(driver.runUntil([&] { return device.online()->recordLoaded(); }, 10.0));
  EXPECT_EQ(phone.prefs->GetString("LoggedType"), "EmailAccount");
  // Checked only after the successful login: by then the old secret must be gone and the device
  // token must have taken its place, so later starts need no password.
  EXPECT_EQ(phone.credentials->secrets.count("password"), 0u) << "the refused old password is gone";
  EXPECT_EQ(phone.credentials->secrets.count("device_token"), 1u);
  EXPECT_FALSE(phone.prefs->HasKey("password")) << "never in clear in the preferences";
}

TEST(Login, AnAutomaticLoginThatCannotStartShowsTheLoginScreen) {
  struct Case {
    const char* name;
    const char* loggedType;
    bool email;
  };
  // Each row names a login type but lacks what that login needs: the first has an address and no
  // password or token, the second has only the type.
  for (const Case& c : {Case{"e-mail without a stored password", "EmailAccount", true},
                        Case{"social network without a session", "Facebook", false}}) {
    SCOPED_TRACE(c.name);
    auto accounts = std::make_shared<FakeAccounts>();
    Profile phone;
    phone.prefs->SetString("LoggedType", c.loggedType);
    if (c.email) phone.prefs->SetString("email_account", "nia@example.org");
    OnlineDevice device("phone", accounts, phone);
    HeadlessDriver driver(*device.world, 0.05);
    device.start();
    // One second is enough here, against seven for a refused password, because the login screen
    // must not wait for the splash when no login can be started.
    driver.run(1.0);
    EXPECT_FALSE(phone.prefs->HasKey("LoggedType"));
    EXPECT_TRUE(device.startScreen()->loginScreenShown());
  }
}

TEST(Login, APasswordKeptByAnEarlierVersionIsTradedOnceForADeviceTokenAndRemoved) {
  // The two runs differ only in where the old password lies, the preferences or the credential
  // store. Both places must be empty afterwards, whichever one held it.
  for (const bool inClear : {true, false}) {
    SCOPED_TRACE(inClear ? "in clear in the preferences" : "sealed");
    auto accounts = std::make_shared<FakeAccounts>();
    accounts->emails["nia@example.org"] = {"secret1", accounts->newAccount()};
    Profile phone = emailProfile("secret1", inClear);
    {
      OnlineDevice device("phone", accounts, phone);
      HeadlessDriver driver(*device.world, 0.05);
      device.start();
      ASSERT_TRUE(driver.runUntil([&] { return device.online() && device.online()->recordLoaded(); }, 10.0));
      EXPECT_FALSE(phone.prefs->HasKey("password"));
      EXPECT_EQ(phone.credentials->secrets.count("password"), 0u);
      EXPECT_EQ(phone.credentials->secrets.count("device_token"), 1u);
    }
    // The account's password is unchanged and would still be accepted, so this restart shows that
    // the game really relies on the token.
    expectLoginByDeviceAfterRestart(accounts, phone);
  }
}

// A tool acting for the profile's player (the replay command) logs in as the game would: an
// e-mail account by its sealed device token, a guest by his id; an e-mail account without its
// token has no login (its guest id would name another account), nor has a social login.
TEST(Login, AToolActingForTheProfileLogsInAsTheGameWouldOrNotAtAll) {
  auto accounts = std::make_shared<FakeAccounts>();
  Profile phone = phoneAfterEmailLogin(accounts);
  // A guest id left on the phone gives the code a wrong identity to fall into. The e-mail account
  // must win while its token is there, and the guest id must not step in once the token is gone.
  phone.prefs->SetString("unique_identifier", "an-older-guest-of-this-phone");
  OnlineDevice tool("phone", accounts, phone);
  // The device is never started: the stored login is read straight from the profile through the
  // world, so no login screen or automatic login takes part.
  const StoredLogin login = storedLogin(*tool.world);
  ASSERT_EQ(login.kind, StoredLogin::Kind::DeviceToken);
  std::optional<LoginResult> answer;
  loginWithStored(*tool.world, login, false, [&](BackendResult result, LoginResult r) {
    EXPECT_TRUE(result.ok);
    answer = r;
  });
  // The callback above writes to answer by reference and runs only when the world's clock moves,
  // so the driver must run before answer is read, and answer must live until then.
  HeadlessDriver driver(*tool.world, 0.05);
  ASSERT_TRUE(driver.runUntil([&] { return answer.has_value(); }, 10.0));
  EXPECT_EQ(answer->accountId, accounts->emails["nia@example.org"].account);
  EXPECT_EQ(tool.backend->calls.back(), "loginWithDeviceToken");

  // The changes below go through the shared stores, so the same world sees them at once. The login
  // type is still the e-mail account here, and without its token the result must be None, not
  // Guest.
  phone.credentials->remove("device_token");
  EXPECT_EQ(storedLogin(*tool.world).kind, StoredLogin::Kind::None);
  phone.prefs->SetString("LoggedType", "Facebook");
  EXPECT_EQ(storedLogin(*tool.world).kind, StoredLogin::Kind::None);
  phone.prefs->SetString("LoggedType", "Guest");
  EXPECT_EQ(storedLogin(*tool.world).kind, StoredLogin::Kind::Guest);
  EXPECT_EQ(storedLogin(*tool.world).guestId, "an-older-guest-of-this-phone");
}

TEST(Login, ARevokedDeviceTokenShowsTheLoginScreen) {
  auto accounts = std::make_shared<FakeAccounts>();
  Profile phone = phoneAfterEmailLogin(accounts);
  accounts->deviceTokens.clear();  // a password reset or a logout on another device
  // The phone still holds its token while the backend no longer knows it, so the automatic login
  // is sent and refused, not skipped.
  OnlineDevice device("phone", accounts, phone);
  HeadlessDriver driver(*device.world, 0.05);
  device.start();
  driver.run(7.0);  // past the splash's wait
  EXPECT_TRUE(device.startScreen()->loginScreenShown());
  EXPECT_FALSE(phone.prefs->HasKey("LoggedType"));
  // If the token stayed, later starts could keep offering a login that can't succeed.
  EXPECT_TRUE(phone.credentials->secrets.empty()) << "the void token is dropped";
}

// Requests that find no answer are sent again after pauses below 1, 2, 4 ... seconds, never
// in a loop.
TEST(Login, RequestsWithoutAnAnswerAreRetriedWithBackoff) {
  // The three operations are different stages of one guest login, from the account through the
  // service token to the record, so the retry is tested at each stage on its own.
  for (const char* op : {"loginWithCustomId", "getServiceToken", "getUserData"}) {
    SCOPED_TRACE(op);
    auto accounts = std::make_shared<FakeAccounts>();
    OnlineDevice device("phone", accounts);
    HeadlessDriver driver(*device.world, 0.05);
    // The last argument chooses a missing answer over a refusal. Only the missing answer is
    // expected to be repeated here; a refused login leads to the login screen, as the tests above
    // show.
    device.backend->failNext(op, 3, true);
    device.start();
    driver.step();
    ASSERT_TRUE(tap(*device.world, "GuestButton"));
    // Three pauses below 1 + 2 + 4 seconds, each drawn at random.
    ASSERT_TRUE(driver.runUntil([&] { return device.online()->recordLoaded(); }, 7.5));
    // Three calls without an answer and one that succeeds make exactly four. A higher count would
    // mean that a request was repeated needlessly or sent twice.
    EXPECT_EQ(std::count(device.backend->calls.begin(), device.backend->calls.end(), op), 4);
    EXPECT_EQ(GameManager::Instance(*device.world).myPlayerData.GetCoins(), 5000);
  }
}

// A restart drops the devices of a match together and their logins find no answer until the
// server is back. Each logs in again at most one outage after the server's return (a room
// waits only seconds for a second player), and not all in the same instant.
TEST(Login, DevicesDroppedByARestartLogInWithinOneOutageOfTheServersReturnAndSpreadOut) {
  constexpr int kDevices = 40;
  constexpr double kOutage = 3.0;
  constexpr double kLongestWait = 4.0;  // after an outage this short: the retries' least spread
  auto accounts = std::make_shared<FakeAccounts>();
  // The start values lie outside the possible range, so the first device replaces both: with a
  // login at 4.2 the minimum goes from 1e9 to 4.2 and the maximum from 0 to 4.2.
  double firstLogin = 1e9, lastLogin = 0.0;
  // The devices run one after another, each in a world with its own clock. Their times can still
  // be compared because the outage ends at 3.0 on each clock.
  for (int i = 0; i < kDevices; ++i) {
    SCOPED_TRACE("device " + std::to_string(i));
    OnlineDevice device("phone" + std::to_string(i), accounts);
    HeadlessDriver driver(*device.world, 0.05);
    device.backend->unreachableUntil(kOutage);
    device.start();
    driver.step();
    ASSERT_TRUE(tap(*device.world, "GuestButton"));
    // The limit is far above the allowed wait on purpose: a device that comes back late still gets
    // a time, and the check below then reports how late it was.
    ASSERT_TRUE(driver.runUntil([&] { return !device.online()->accountId.empty(); }, 60.0));
    const double at = device.world->time();
    // The latest accepted time is 3.0 + 4.0 + 0.2 = 7.2 seconds; the extra 0.2 covers four driver
    // steps of 0.05.
    EXPECT_LE(at, kOutage + kLongestWait + 0.2) << "logged in long after the server was back";
    firstLogin = std::min(firstLogin, at);
    lastLogin = std::max(lastLogin, at);
    EXPECT_TRUE(driver.runUntil([&] { return device.online()->recordLoaded(); }, 5.0));
  }
  EXPECT_GE(lastLogin - firstLogin, 1.0) << "the devices came back together";
}

TEST(Login, ASlowInitialWriteStillGivesANewGuestHisCoins) {
  auto accounts = std::make_shared<FakeAccounts>();
  OnlineDevice device("phone", accounts);
  HeadlessDriver driver(*device.world, 0.05);
  // The fake applies a write only when its answer is delivered, so for three seconds the initial
  // values are still under way. The game's copy must have them anyway once the record counts as
  // loaded.
  device.backend->delay("updateUserData", 3.0);
  guestLogin(device, driver);
  EXPECT_EQ(GameManager::Instance(*device.world).myPlayerData.GetCoins(), 5000);
  EXPECT_TRUE(GameManager::Instance(*device.world).myPlayerData.hasKey("TitleFirstLogin"));
}

TEST(Login, RegistrationChecksItsInputFirst) {
  struct Case {
    const char* email;
    const char* password;
    const char* nickname;
    const char* shown;  // the form's error line; "" when the backend was asked
  };
  // The second row is the valid one, and the others each change one thing: a password of five
  // characters instead of six, a capital letter in the address, an empty nickname, and an address
  // that is already registered.
  const Case cases[] = {
      {"nia@example.org", "12345", "Nia", "Invalid input specified"},
      {"nia@example.org", "123456", "Nia", ""},
      {"Nia@example.org", "123456", "Nia", "Invalid input specified"},
      {"nia@example.org", "123456", "", "Invalid input specified"},
      {"taken@example.org", "123456", "Nia", "This e-mail address is already registered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.email) + " / " + c.password + " / " + c.nickname);
    // Fresh accounts for each row, so the address registered by the valid row doesn't count as
    // taken in the rows after it.
    auto accounts = std::make_shared<FakeAccounts>();
    accounts->emails["taken@example.org"] = {"whatever", accounts->newAccount()};
    OnlineDevice device("phone", accounts);
    HeadlessDriver driver(*device.world, 0.05);
    device.start();
    driver.step();
    ASSERT_TRUE(tap(*device.world, "ShowRegisterButton"));  // the form shows on the login screen's link
    type(*device.world, "RegisterEmail", c.email);
    type(*device.world, "RegisterPassword", c.password);
    type(*device.world, "RegisterNickname", c.nickname);
    ASSERT_TRUE(tap(*device.world, "RegisterButton"));
    driver.run(1.0);
    // Tests the first character, which is the terminating zero for "". Rows with an error end
    // here; only the valid registration goes on to the record checks.
    if (*c.shown) {
      EXPECT_EQ(shownText(*device.world, "RegisterInvalid"), c.shown);
      continue;
    }
    ASSERT_TRUE(driver.runUntil([&] { return device.online()->recordLoaded(); }, 5.0));
    const std::string account = device.online()->accountId;
    EXPECT_EQ(accounts->data[account]["PlayerName"], "Nia");
    EXPECT_EQ(accounts->data[account]["Coins"], "5000");
    EXPECT_EQ(device.profile.credentials->secrets.count("password"), 0u);
    EXPECT_EQ(device.profile.credentials->secrets.count("device_token"), 1u);
  }
}

TEST(Login, PasswordResetTellsWhetherTheMailWent) {
  auto accounts = std::make_shared<FakeAccounts>();
  accounts->emails["nia@example.org"] = {"secret1", accounts->newAccount()};
  OnlineDevice device("phone", accounts);
  HeadlessDriver driver(*device.world, 0.05);
  device.start();
  driver.step();
  for (const auto& [email, answer] : {std::pair{"nia@example.org", "Email sent to your address. Check your inbox"},
                                      std::pair{"nobody@example.org", "Account with specified email doesn't exist"}}) {
    type(*device.world, "ResetEmail", email);
    ASSERT_TRUE(tap(*device.world, "ResetButton"));
    // The tap doesn't advance the clock, so no answer can be here yet. In the second round this
    // also shows that the first round's message was hidden and can't pass for the new one.
    EXPECT_EQ(shownText(*device.world, "ResetInformation"), "<hidden>");
    driver.run(0.5);
    EXPECT_EQ(shownText(*device.world, "ResetInformation"), answer);
  }
}

TEST(Login, ForgettingTheAccountRemovesThePasswordAndSavesAtOnce) {
  // The process id keeps test programs that run at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("quorvana-forget-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  Profile phone;
  phone.prefs = std::make_shared<FilePrefs>(folder / "prefs.json");
  phone.prefs->SetString("LoggedType", "EmailAccount");
  phone.prefs->SetString("email_account", "nia@example.org");
  // Writes the address to disk first; otherwise its absence at the end would prove nothing about
  // forgetting.
  phone.prefs->Save();
  phone.credentials->set("password", "secret1");
  OnlineDevice device("phone", std::make_shared<FakeAccounts>(), phone);
  {
    WorldScope scope(*device.world);
    forgetAccountOnDevice(*device.world);
  }
  EXPECT_TRUE(phone.credentials->secrets.empty());
  // Reads the file rather than asking the preferences object, which would give the new state even
  // if it had not been saved.
  std::stringstream saved;
  saved << std::ifstream(folder / "prefs.json").rdbuf();
  EXPECT_EQ(saved.str().find("nia@example.org"), std::string::npos) << saved.str();
  std::filesystem::remove_all(folder);
}

// Every file under `folder` with its bytes.
std::vector<std::string> filesUnder(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::stringstream bytes;
    // Binary mode keeps the bytes as they are, which matters for keys and sealed data where a
    // changed line end would alter the content.
    bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    files.push_back(bytes.str());
  }
  return files;
}

// What an attacker holding a copy of the profile tries: every file, and every text inside a
// JSON file read as base64, is a possible sealed box or key.
std::vector<std::string> piecesOf(const std::vector<std::string>& files) {
  std::vector<std::string> pieces = files;
  for (const auto& file : files) {
    // With exceptions switched off, a file that isn't JSON gives a discarded value. That is no
    // object, so the file stays in the list as raw bytes and is not searched for texts.
    const auto doc = nlohmann::json::parse(file, nullptr, false);
    if (!doc.is_object()) continue;
    for (const auto& [name, value] : doc.items()) {
      if (!value.is_string()) continue;
      const std::string text = value.get<std::string>();
      pieces.push_back(text);
      // Base64 turns four characters into at most three bytes, so a buffer as long as the text
      // always suffices; the length reported by the decoder then cuts off the unused tail.
      std::string raw(text.size(), '\0');
      std::size_t length = 0;
      // Since no end pointer is passed, decoding succeeds only if the whole text is base64.
      // Ordinary texts that don't qualify are kept only in their original form.
      if (sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), text.data(), text.size(), nullptr,
                            &length, nullptr, sodium_base64_VARIANT_ORIGINAL) == 0)
        pieces.push_back(raw.substr(0, length));
    }
  }
  return pieces;
}

TEST(Login, AfterAnEmailLoginNoFileOfTheProfileHoldsThePasswordAndTheNextStartStillLogsIn) {
  // sodium_init returns 0 the first time, 1 if the library was already set up and -1 on failure,
  // so both 0 and 1 are fine.
  ASSERT_GE(sodium_init(), 0);
  const auto folder = std::filesystem::temp_directory_path() / ("quorvana-profile-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string password = "Correct-Horse-77";
  auto accounts = std::make_shared<FakeAccounts>();
  accounts->emails["nia@example.org"] = {password, accounts->newAccount()};
  // Each call opens new stores on the same folder. The restarted device therefore knows only what
  // reached the disk, not what the first device held in memory.
  const auto profileOnDisk = [&] {
    Profile profile;
    profile.prefs = std::make_shared<FilePrefs>(folder / "prefs.json");
    profile.sealed = std::make_shared<SodiumCredentialStore>(folder);
    return profile;
  };
  {
    OnlineDevice device("phone", accounts, profileOnDisk());
    HeadlessDriver driver(*device.world, 0.05);
    device.start();
    driver.step();
    type(*device.world, "LoginEmail", "nia@example.org");
    type(*device.world, "LoginPassword", password);
    ASSERT_TRUE(tap(*device.world, "LoginButton"));
    ASSERT_TRUE(driver.runUntil([&] { return device.online()->recordLoaded(); }, 10.0));
  }

  const auto pieces = piecesOf(filesUnder(folder));
  // Two digits per byte and a terminating zero: the 16 characters of the password need 33. The
  // zero is removed below, since otherwise the search would look for it as part of the text.
  std::string hex(password.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(password.data()), password.size());
  hex.pop_back();
  int opened = 0;
  for (const auto& piece : pieces) {
    EXPECT_EQ(piece.find(password), std::string::npos) << "in clear";
    EXPECT_EQ(piece.find(hex), std::string::npos) << "as hex";
    // A sealed box has at least a 24-byte nonce and a 16-byte authentication tag. Skipping shorter
    // pieces also keeps the unsigned subtraction below from wrapping around.
    if (piece.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) continue;
    // Each piece of exactly key length is tried as a key on each possible box, so the search needs
    // no knowledge of which file or field holds which.
    for (const auto& key : pieces) {
      if (key.size() != crypto_secretbox_KEYBYTES) continue;
      std::string plain(piece.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
      const auto* nonce = reinterpret_cast<const unsigned char*>(piece.data());
      // The box is read as the nonce followed by the tag and the encrypted text. Opening checks
      // the tag, so a wrong key or a piece that is no box fails here and is passed over.
      if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                     piece.size() - crypto_secretbox_NONCEBYTES, nonce,
                                     reinterpret_cast<const unsigned char*>(key.data())) != 0)
        continue;
      ++opened;
      EXPECT_EQ(plain.find(password), std::string::npos) << "sealed with a key of the profile";
    }
  }
  // Without this the loop could pass by opening nothing at all, for instance after a change of the
  // storage format that the search doesn't follow.
  EXPECT_GE(opened, 1) << "the search opens what the profile seals (its device token)";

  expectLoginByDeviceAfterRestart(accounts, profileOnDisk());
  std::filesystem::remove_all(folder);
}

TEST(Login, SwitchingUserFromTheMenuLeavesNothingOfThePreviousUser) {
  auto accounts = std::make_shared<FakeAccounts>();
  accounts->emails["nia@example.org"] = {"secret1", accounts->newAccount()};
  OnlineDevice device("phone", accounts);
  HeadlessDriver driver(*device.world, 0.05);
  device.start();
  driver.step();
  type(*device.world, "LoginEmail", "nia@example.org");
  type(*device.world, "LoginPassword", "secret1");
  ASSERT_TRUE(tap(*device.world, "LoginButton"));
  ASSERT_TRUE(driver.runUntil([&] { return device.online()->recordLoaded(); }, 5.0));
  const std::string nia = device.online()->accountId;
  // Makes sure there is a token to lose; the empty stores checked after the switch would otherwise
  // say nothing.
  ASSERT_EQ(device.profile.credentials->secrets.count("device_token"), 1u);
  {
    WorldScope scope(*device.world);
    switchUserFromMenu(*device.world);
  }
  // Gives the logout time to be answered, as the fake backend forgets the token only when that
  // answer is delivered.
  driver.run(0.5);
  EXPECT_TRUE(device.profile.credentials->secrets.empty());
  EXPECT_TRUE(accounts->deviceTokens.empty()) << "the server forgets the device's login too";
  EXPECT_FALSE(device.profile.prefs->HasKey("email_account"));
  EXPECT_FALSE(device.profile.prefs->HasKey("LoggedType"));
  ASSERT_NE(device.startScreen(), nullptr);
  EXPECT_TRUE(device.startScreen()->loginScreenShown());
  ASSERT_TRUE(tap(*device.world, "GuestButton"));
  ASSERT_TRUE(driver.runUntil([&] { return device.online() && device.online()->recordLoaded(); }, 5.0));
  EXPECT_NE(device.online()->accountId, nia);
}

// A chat client that only records how it was asked to connect.
struct RecordingChat : ChatService {
  bool connect(ChatConnectSettings s) override {
    // Keeps the settings for the test, including the refreshToken callback, and reports success
    // without connecting; connected() stays false throughout.
    settings = std::move(s);
    return started = true;
  }
  void disconnect() override { started = false; }
  bool connected() const override { return false; }
  bool subscribe(const std::vector<std::string>&) override { return false; }
  bool unsubscribe(const std::vector<std::string>&) override { return false; }
  bool publish(const std::string&, const std::string&) override { return false; }
  bool sendPrivateMessage(const std::string&, const std::string&) override { return false; }
  bool setOnlineStatus(int) override { return false; }
  void addFriends(const std::vector<std::string>&) override {}
  void removeFriends(const std::vector<std::string>&) override {}
  void addListener(ChatListener*) override {}
  void removeListener(ChatListener*) override {}
  ChatConnectSettings settings;
  bool started = false;
};

TEST(Login, TheChatConnectsWithATokenOfItsOwnAndGetsAFreshOneAfterARefusal) {
  OnlineDevice device("phone", std::make_shared<FakeAccounts>());
  auto chat = std::make_shared<RecordingChat>();
  // Put in place before the login, so that the online manager finds this client when it comes to
  // connect the chat.
  GameManager::Instance(*device.world).chatClient = chat;
  HeadlessDriver driver(*device.world, 0.05);
  guestLogin(device, driver);
  ASSERT_TRUE(driver.runUntil([&] { return chat->started; }, 2.0));
  const std::string account = device.online()->accountId;
  EXPECT_EQ(chat->settings.userId, account);
  EXPECT_EQ(chat->settings.token, "chat-token-" + account);
  EXPECT_EQ(chat->settings.appVersion, "1.4");
  ASSERT_TRUE(chat->settings.refreshToken);
  std::string fresh;
  // The login has already fetched service tokens, so the test compares with the count before the
  // refresh instead of expecting a fixed total.
  const auto before = std::count(device.backend->calls.begin(), device.backend->calls.end(), "getServiceToken");
  // Plays the part of a chat client whose token was refused. The new token arrives through the
  // callback while the driver runs, and exactly one more backend call shows that it was fetched
  // and not taken from a stored copy.
  chat->settings.refreshToken([&](std::string token) { fresh = std::move(token); });
  driver.run(0.2);
  EXPECT_EQ(fresh, "chat-token-" + account);
  EXPECT_EQ(std::count(device.backend->calls.begin(), device.backend->calls.end(), "getServiceToken"), before + 1);
}

}  // namespace
}  // namespace quorvana::testing
