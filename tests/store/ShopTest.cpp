// The chat and emoji shops: entries filled from the tables and the owned lists, and every buy
// checking that list first, so an owned pack reads "Owned" and is never charged again.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/RecordingBackend.h"
#include "platform/services/local/RecordingHttpClient.h"
#include "platform/ui/Image.h"
#include "state/GameManager.h"
#include "state/StaticGameVariablesController.h"
#include "state/StaticStrings.h"
#include "store/ChatShopController.h"
#include "store/EmojiShopController.h"
#include "store/StoreAccount.h"

namespace quorvana {
namespace {

// The fixture runs the shops on a bare world. Members initialise in the order they are written, so
// the world must stay first: the scope, the driver and the wallet all take it. The wallet is kept
// here as well as in the services, so a test can read which requests a purchase sent.
struct Shop : ::testing::Test {
  World world;
  WorldScope scope{world};
  HeadlessDriver driver{world, 0.05};
  std::shared_ptr<RecordingHttpClient> wallet = std::make_shared<RecordingHttpClient>(world);
  GameObject* dialog = nullptr;

  // The dialog starts inactive, so finding it active later proves that a refused purchase opened
  // it.
  void SetUp() override {
    services(world).backend = std::make_shared<RecordingBackend>(world, "me");
    services(world).http = wallet;
    dialog = &world.createObject("NotEnoughCoins");
    dialog->SetActive(false);
    GameManager::Instance(world).dialog = ObjectHandle(dialog);
  }
  // Replaces the whole record, so packs bought earlier in a test are gone unless they are passed
  // in again. "-" leaves a list's key out, which stands for a list not loaded, while "" stores a
  // loaded but empty one.
  void record(const std::string& coins, const std::string& chats, const std::string& emoji) {
    UserData data{{MyPlayerData::CoinsKey, coins}};
    if (chats != "-") data[MyPlayerData::ChatsKey] = chats;
    if (emoji != "-") data[MyPlayerData::EmojiKey] = emoji;
    GameManager::Instance(world).myPlayerData = MyPlayerData::fromUserData(data, false);
  }
  const MyPlayerData& mine() { return GameManager::Instance(world).myPlayerData; }

  // Wires one entry by hand. fillData comes last because it writes into the texts, button and
  // bubbles set above it. It also reads ownership, so call record() first.
  ChatShopController& chatEntry(int index) {
    GameObject& entry = world.createObject("ChatEntry");
    auto& shop = entry.AddComponent<ChatShopController>();
    auto text = [&](const char* name, GameObject& parent) { return Ref<Text>(&world.createObject(name, &parent).AddComponent<Text>()); };
    shop.priceText = text("Price", entry);
    shop.chatName = text("Name", entry);
    GameObject& buy = world.createObject("Buy", &entry);
    shop.button = Ref<Button>(&buy.AddComponent<Button>());
    shop.buttonText = text("Label", buy);
    // Each bubble's label must be its first child, since the pack test reads the message through
    // child(0).
    for (int k = 0; k < 6; ++k) {
      GameObject& bubble = world.createObject("Bubble", &entry);
      text("Label", bubble);
      shop.bubbles.push_back(ObjectHandle(&bubble));
    }
    shop.fillData(index);
    return shop;
  }
};

// The quotes mark where an index ends: '1' is owned here, while a search for a bare 1 would also
// hit '11'.
TEST_F(Shop, AChatEntryShowsItsPackAndOwnershipByTheQuotedIndexOnly) {
  record("5000", ";'1';'11'", "");
  ChatShopController& one = chatEntry(1);
  EXPECT_EQ(one.priceText->text, "5 000");
  EXPECT_EQ(one.chatName->text, StaticStrings::chatNames[1]);
  EXPECT_EQ(one.bubbles[3]->child(0)->GetComponent<Text>()->text, StaticStrings::chatMessagesExtended[1][3]);
  EXPECT_EQ(one.buttonText->text, "Owned");
  EXPECT_FALSE(one.button->interactable);
  ChatShopController& five = chatEntry(5);
  EXPECT_EQ(five.priceText->text, "250 000");
  // 5 000 coins can't cover 250 000, yet the button stays enabled: filling an entry looks at
  // ownership, and the balance is checked on buying.
  EXPECT_TRUE(five.button->interactable);
  EXPECT_EQ(coinText(0), "0");
  EXPECT_EQ(coinText(1500), "1 500");
  EXPECT_EQ(coinText(1234567), "1 234 567");
}

// The price equals the balance, 1000 - 1000 = 0, so this is the edge where a purchase must still
// go through.
TEST_F(Shop, BuyingWithExactlyThePriceLeavesNothingReportsItAndNeverChargesTwice) {
  record("1000", "", "");
  ChatShopController& pack = chatEntry(0);
  pack.buyChat();
  EXPECT_EQ(mine().GetCoins(), 0);
  EXPECT_EQ(mine().GetChats(), ";'0'");
  EXPECT_EQ(pack.buttonText->text, "Owned");
  const auto reports = wallet->requestsTo("/api/ShopHistory");
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_EQ(reports[0].fields.size(), 4u);
  // The first three fields are compared with their order and values, the amount in its grouped
  // form "1 000". Of the fourth only the name is checked below.
  EXPECT_EQ(FormFields(reports[0].fields.begin(), reports[0].fields.begin() + 3),
            (FormFields{{"userid", "0"}, {"item", StaticStrings::chatNames[0]}, {"amount", "1 000"}}));
  EXPECT_EQ(reports[0].fields[3].first, "requestid") << "a money call carries a request id";
  // A second tap (or a second entry of the same pack, filled before the purchase) charges nothing.
  record("5000", ";'0'", "");
  // Enabled by hand to match an entry filled before the purchase, so the owned list has to stop
  // the charge.
  pack.button->interactable = true;
  pack.buyChat();
  EXPECT_EQ(mine().GetCoins(), 5000);
  EXPECT_EQ(mine().GetChats(), ";'0'");
  EXPECT_EQ(wallet->requestsTo("/api/ShopHistory").size(), 1u);
  // The same through the chat entry that sells an emoji pack.
  pack.buyEmoji();
  // Of the two calls one is charged, 5000 - 1000 = 4000. Owning chat pack 0 did not block emoji
  // pack 0, as the two lists are separate.
  pack.buyEmoji();
  EXPECT_EQ(mine().GetCoins(), 4000);
  EXPECT_EQ(mine().GetEmoji(), ";'0'");
}

TEST_F(Shop, ShortCoinsOrAnUnloadedRecordChangeNothing) {
  // One coin below the price of 1000, the closest balance that must be refused.
  record("999", "", "");
  ChatShopController& pack = chatEntry(0);
  pack.buyChat();
  EXPECT_TRUE(dialog->activeSelf());
  EXPECT_EQ(mine().GetCoins(), 999);
  EXPECT_EQ(mine().GetChats(), "");
  // Hidden again so that the last dialog check speaks for the second attempt alone. That one is
  // refused without the dialog, because coins are not what is lacking.
  dialog->SetActive(false);
  record("100000", "-", "");  // the owned list is not loaded: buying could overwrite it
  pack.buyChat();
  EXPECT_EQ(mine().GetCoins(), 100000);
  EXPECT_FALSE(dialog->activeSelf());
  EXPECT_TRUE(wallet->requests.empty());
}

TEST_F(Shop, EmojiEntryZeroShowsTheSecondPackAndSendsNoWalletReport) {
  GameObject& holder = world.createObject(StaticGameVariablesController::kObjectName);
  auto& pictures = holder.AddComponent<StaticGameVariablesController>();
  pictures.emoji.resize(static_cast<std::size_t>(pictures.emojiPerPack * pictures.packsCount));
  // Distinct names make the sprite comparison below tell one picture from another.
  for (std::size_t i = 0; i < pictures.emoji.size(); ++i) pictures.emoji[i].name = "emoji" + std::to_string(i);
  record("20000", "", ";'1'");
  GameObject& entry = world.createObject("EmojiEntry");
  auto& shop = entry.AddComponent<EmojiShopController>();
  shop.priceText = Ref<Text>(&world.createObject("Price", &entry).AddComponent<Text>());
  GameObject& buy = world.createObject("Buy", &entry);
  shop.button = Ref<Button>(&buy.AddComponent<Button>());
  shop.buttonText = Ref<Text>(&world.createObject("Label", &buy).AddComponent<Text>());
  GameObject& parent = world.createObject("Emoji", &entry);
  GameObject& emoji = world.createObject("EmojiTemplate", &entry);
  emoji.AddComponent<Image>();
  // The template hangs under the entry and not under the parent, so the parent's child count
  // covers just the pictures that fillData adds.
  emoji.SetActive(false);
  shop.parent = ObjectHandle(&parent);
  shop.emojiTemplate = ObjectHandle(&emoji);
  shop.fillData(0);
  ASSERT_EQ(parent.childCount(), static_cast<std::size_t>(pictures.emojiPerPack));
  // Entry 0 starts at picture emojiPerPack, the first one of the second pack. The owned list still
  // holds the entry's index: '1' does not block this purchase, and buying appends '0'.
  EXPECT_EQ(parent.child(0)->GetComponent<Image>()->sprite, pictures.emoji[static_cast<std::size_t>(pictures.emojiPerPack)]);
  EXPECT_EQ(shop.priceText->text, "1 000");
  shop.buyEmoji();
  shop.buyEmoji();
  EXPECT_EQ(mine().GetCoins(), 19000);
  EXPECT_EQ(mine().GetEmoji(), ";'1';'0'");
  EXPECT_TRUE(wallet->requests.empty());
}

}  // namespace
}  // namespace quorvana
