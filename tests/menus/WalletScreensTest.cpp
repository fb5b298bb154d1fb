// The wallet's screens as a player uses them: taps where the buttons are drawn, typed texts,
// replies from a recording wallet client.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "platform/services/local/RecordingHttpClient.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "online/OnlineManager.h"
#include "scenes/login/LoginSplash.h"
#include "scenes/menu/MenuScene.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "wallet/WalletAccount.h"
#include "wallet/WalletEndpoints.h"
#include "wallet/WalletMoney.h"

namespace quorvana {
namespace {

// A device with an account and a recording HTTP client: tests set the next reply, work the forms
// by path, and read back the requests that were made. Its world comes first because gm and http
// are built from it.
struct WalletDevice {
  World world;
  GameManager& gm = GameManager::Instance(world);
  std::shared_ptr<RecordingHttpClient> http = std::make_shared<RecordingHttpClient>(world);

  explicit WalletDevice(bool toMenu, int coins = 500) {
    WorldScope scope(world);
    // The client is in place before a scene loads, so the balance request the menu makes at its
    // start is recorded too.
    services(world).http = http;
    setWalletBaseUrl(world, "http://127.0.0.1:9");
    // The player id of the wallet. The money calls below are expected to send it as playerid 9.
    prefs(world).SetInt("playeriddb", 9);
    UserData record = MyPlayerData::InitialUserData(false);
    record[MyPlayerData::CoinsKey] = std::to_string(coins);
    gm.myPlayerData = MyPlayerData::fromUserData(record, true);
    registerLoginSplash(world);
    registerMenuScene(world);
    world.loadSceneNow(kLoginSceneName);  // makes the online manager, which books the coins
    world.frame(0.1);
    // The manager exists only once the login scene has loaded, and the id must be there before the
    // menu is built, so this stands between the two loads.
    findOnlineManager(world)->accountId = "wallet-player";  // logged in: the menu offers the wallet
    if (toMenu) {
      world.loadSceneNow(kMenuSceneName);
      world.frame(0.1);
    }
  }
  // "Root/Child/..." : the first object named Root, then the path under it.
  GameObject* at(const std::string& path) {
    // For DepositScreen/Window/Amount the root is DepositScreen and the rest is looked up beneath
    // it. The full path matters because the screens share names such as SendButton and InfoText.
    // Without a slash the whole text is the root's name.
    const auto slash = path.find('/');
    GameObject* root = world.find(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    return root->findChild(path.substr(slash + 1));
  }
  void tap(const std::string& path) {
    GameObject* object = at(path);
    ASSERT_NE(object, nullptr) << path;
    // A player can't press a hidden button, so the test stops here and does not tap the place
    // where it would be.
    ASSERT_TRUE(object->activeInHierarchy()) << path;
    postTap(world, rectOf(*object).center());
    world.frame(0.1);
  }
  void type(const std::string& path, const std::string& text) {
    GameObject* object = at(path);
    ASSERT_NE(object, nullptr) << path;
    // Replaces the whole text of the field and runs no frame; the form reads it when a button is
    // tapped.
    object->GetComponent<Text>()->text = text;
  }
  std::string text(const std::string& path) {
    GameObject* object = at(path);
    // A missing object gives a text that names its path. An empty string would let a check for an
    // emptied field pass on a misspelt path.
    return object && object->GetComponent<Text>() ? object->GetComponent<Text>()->text : "<missing " + path + ">";
  }
  bool shown(const std::string& path) {
    // False stands for a hidden object as well as for one not found, since a closed screen is not
    // found by its root name.
    GameObject* object = at(path);
    return object && object->activeInHierarchy();
  }
  std::size_t balanceFetches() const { return http->requestsTo(wallet::API_URL_getbalance).size(); }
  int coins() const { return gm.myPlayerData.GetCoins(); }
  void replyWith(int status, const std::string& body) {
    // A status of 400 or more is marked as an error with a text such as HTTP 400, while 200 leaves
    // that text empty. The body is passed on in both cases, because the screens show a refusal's
    // own words.
    http->reply = HttpResponse{false, status >= 400, status, status >= 400 ? "HTTP " + std::to_string(status) : "", body};
  }
};

// The fields of the last call to `path`, without the request id every money call carries last.
FormFields lastFields(const WalletDevice& device, const char* path) {
  const auto requests = device.http->requestsTo(path);
  // With no call made the list is empty, so a comparison with the expected fields fails in the
  // ordinary way and back() is not reached on an empty list.
  FormFields fields = requests.empty() ? FormFields{} : requests.back().fields;
  // The id is dropped only when it really is the last field, so calls without one, such as the
  // login, come back whole.
  if (!fields.empty() && fields.back().first == "requestid") fields.pop_back();
  return fields;
}

TEST(WalletMenu, EveryScreenFetchesTheBalanceWhenItOpensAndWhenItCloses) {
  WalletDevice device(true);
  EXPECT_EQ(device.balanceFetches(), 1u) << "the menu fetches when it starts";
  const char* screens[][2] = {{"DepositButton", "DepositScreen"}, {"WithdrawButton", "WithdrawScreen"}, {"TransferButton", "TransferScreen"}};
  // The count goes up by one at each opening and each closing: from 1 at the start to 3 after the
  // first screen and 7 after the third.
  std::size_t expected = 1;
  for (const auto& s : screens) {
    device.tap(s[0]);
    EXPECT_TRUE(device.shown(s[1])) << s[1];
    EXPECT_EQ(device.balanceFetches(), ++expected) << s[1] << " opening";
    device.tap(std::string(s[1]) + "/Window/CloseButton");
    EXPECT_FALSE(device.shown(s[1])) << s[1];
    EXPECT_EQ(device.balanceFetches(), ++expected) << s[1] << " closing";
  }
}

TEST(WalletMenu, DepositRefusesAnEmptyFieldThenSendsTheChosenAccountTypeAndResetsTheForm) {
  WalletDevice device(true);
  device.tap("DepositButton");
  const std::string w = "DepositScreen/Window/";
  EXPECT_TRUE(device.shown(w + "Details Bank transfer"));
  device.type(w + "WalletAddress", "addr-1");
  device.type(w + "Amount", "250");
  // The transaction number is still empty, which is enough to refuse the form although address and
  // amount are filled in.
  device.tap(w + "SendButton");
  EXPECT_EQ(device.text(w + "InfoText"), kDepositFieldsMissing);
  EXPECT_TRUE(device.http->requestsTo(wallet::API_URL_deposite).empty());

  // A tap on the dropdown moves it on by one option, from Bank transfer to Mobile money.
  device.tap(w + "AccountType");  // the next option and its details
  EXPECT_EQ(device.text(w + "AccountType/Label"), "Mobile money");
  EXPECT_TRUE(device.shown(w + "Details Mobile money"));
  EXPECT_FALSE(device.shown(w + "Details Bank transfer"));
  // Only the missing field is typed. The refusal and the new account type must have left address
  // and amount as they were, since both are expected in the request.
  device.type(w + "TransactionNumber", "TX-77");
  device.tap(w + "SendButton");
  // The tap's own frame sends the request; this one gives the reply time to reach the form.
  device.world.frame(0.1);
  EXPECT_EQ(lastFields(device, wallet::API_URL_deposite),
            (FormFields{{"playerid", "9"}, {"amount", "250"}, {"walletaddress", "addr-1"}, {"accounttype", "Mobile money"},
                        {"Transionno", "TX-77"}}));
  EXPECT_EQ(device.text(w + "InfoText"), kDepositSent);
  for (const char* field : {"WalletAddress", "Amount", "TransactionNumber"}) EXPECT_EQ(device.text(w + field), "") << field;
  // The reset takes the dropdown back to its first option too, and the details shown must follow
  // it.
  EXPECT_EQ(device.text(w + "AccountType/Label"), "Bank transfer");
  EXPECT_TRUE(device.shown(w + "Details Bank transfer"));
  EXPECT_FALSE(device.shown(w + "Details Mobile money"));
}

TEST(WalletMenu, AnAcceptedWithdrawalAsksTheWalletsBalanceAndARefusalShowsItsTextAndBooksNothing) {
  WalletDevice device(true, 500);
  device.tap("WithdrawButton");
  const std::string w = "WithdrawScreen/Window/";
  device.tap(w + "SendButton");
  EXPECT_EQ(device.text(w + "InfoText"), kWithdrawalFieldsMissing);

  // The reply has to be set before the tap, since the request goes out during the tap's frame.
  device.replyWith(400, "Insufficient balance");
  device.type(w + "WalletAddress", "addr-2");
  device.type(w + "Amount", "100");
  device.tap(w + "SendButton");
  device.world.frame(0.1);
  EXPECT_EQ(device.text(w + "InfoText"), "Insufficient balance");
  EXPECT_EQ(device.coins(), 500);
  EXPECT_EQ(device.text(w + "Amount"), "100") << "a refusal keeps the form";

  device.replyWith(200, "[\"ok\"]");
  // Counted after the refusal, so that the one fetch more can only belong to the accepted
  // withdrawal.
  const std::size_t fetched = device.http->requestsTo(wallet::API_URL_getbalance).size();
  // Nothing is typed again: the form kept its fields after the refusal, and the same address and
  // amount go out.
  device.tap(w + "SendButton");
  device.world.frame(0.1);
  EXPECT_EQ(lastFields(device, wallet::API_URL_withdraw),
            (FormFields{{"playerid", "9"}, {"amount", "100"}, {"walletaddress", "addr-2"}, {"accounttype", "Bank transfer"}}));
  EXPECT_EQ(device.http->requestsTo(wallet::API_URL_getbalance).size(), fetched + 1) << "the wallet's balance is asked again";
  // A device that reckoned for itself would show 500 - 100 = 400 here.
  EXPECT_EQ(device.coins(), 500) << "never the device's own reckoning";
  EXPECT_EQ(device.text(w + "InfoText"), kWithdrawalSent);
  EXPECT_EQ(device.text(w + "Amount"), "");
}

TEST(WalletMenu, TransferToAnUnknownPlayerShowsTheReplyAndKeepsTheCoins) {
  WalletDevice device(true, 500);
  device.tap("TransferButton");
  const std::string w = "TransferScreen/Window/";
  device.tap(w + "SendButton");
  EXPECT_EQ(device.text(w + "InfoText"), kTransferFieldsMissing);

  // The unknown player is reported with status 200, so the screen has to tell it from the text and
  // not from the status.
  device.replyWith(200, kUserNotFound);
  device.type(w + "Receiver", "0123456789");
  device.type(w + "Amount", "50");
  device.tap(w + "SendButton");
  device.world.frame(0.1);
  EXPECT_EQ(device.text(w + "InfoText"), kUserNotFound);
  EXPECT_EQ(device.coins(), 500);

  device.replyWith(200, "Transfer done");
  const std::size_t fetched = device.http->requestsTo(wallet::API_URL_getbalance).size();
  device.type(w + "Receiver", "0123456789");
  device.type(w + "Amount", "50");
  device.tap(w + "SendButton");
  device.world.frame(0.1);
  // The receiver's number travels in the walletaddress field, and unlike a withdrawal there is no
  // account type.
  EXPECT_EQ(lastFields(device, wallet::API_URL_transferbalance),
            (FormFields{{"playerid", "9"}, {"amount", "50"}, {"walletaddress", "0123456789"}}));
  EXPECT_EQ(device.text(w + "InfoText"), "Transfer done");
  EXPECT_EQ(device.http->requestsTo(wallet::API_URL_getbalance).size(), fetched + 1) << "the wallet's balance is asked again";
  // Still 500 and not 450: the coins wait for the balance that the wallet reports.
  EXPECT_EQ(device.coins(), 500);
}

TEST(WalletLogin, TheFormsSendWhatWasTypedAndAShortMobileNumberIsRefusedUnsent) {
  // Stays on the login scene, where the wallet's login and register forms are.
  WalletDevice device(false);
  EXPECT_FALSE(device.shown("WalletLayer"));
  device.tap("WalletButton");
  const std::string w = "WalletLayer/Window/";
  device.type(w + "WalletLoginForm/WalletEmail", "ann@example.com");
  device.type(w + "WalletLoginForm/WalletPassword", "hunter22");
  device.tap(w + "WalletLoginForm/WalletLoginButton");
  // Read straight after the tap, as the request is recorded within the tap's frame.
  EXPECT_EQ(lastFields(device, wallet::API_URL_Login), (FormFields{{"email", "ann@example.com"}, {"password", "hunter22"}}));

  device.tap(w + "WalletShowRegister");
  EXPECT_FALSE(device.shown(w + "WalletLoginForm"));
  const std::string r = w + "WalletRegisterForm/";
  device.type(r + "WalletRegisterEmail", "ann@example.com");
  device.type(r + "WalletUsername", "Ann");
  device.type(r + "WalletRegisterPassword", "hunter22");
  // Nine characters, one fewer than the number that is accepted further down.
  device.type(r + "WalletMobile", "123456789");
  device.tap(r + "WalletRegisterButton");
  EXPECT_EQ(device.text(r + "InfoText"), kMobileNumberRefused);
  // The text could be set on a label that stays hidden, so being shown is checked as well.
  EXPECT_TRUE(device.shown(r + "InfoText"));
  EXPECT_TRUE(device.http->requestsTo(wallet::API_URL_newPlayer).empty());

  // Ten characters with a letter among them are let through, so it is the length that is tested
  // here and not the digits.
  device.type(r + "WalletMobile", "01234x6789");
  device.tap(r + "WalletRegisterButton");
  // The referral field is sent even when it is empty.
  EXPECT_EQ(lastFields(device, wallet::API_URL_newPlayer),
            (FormFields{{"email", "ann@example.com"}, {"username", "Ann"}, {"password", "hunter22"}, {"mobile", "01234x6789"},
                        {wallet::referralField, ""}}));
}

}  // namespace
}  // namespace quorvana
