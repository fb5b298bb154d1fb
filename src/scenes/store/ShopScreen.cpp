/*
 * Builds the store that opens over the menu: pages of chat phrases, emoji and coins behind three
 * tabs, and the dialog that confirms a payment. addShopScreen creates the hidden screen, and the
 * page builders fill it and list their controllers in ShopPages, which refreshes ownership and
 * prices when it is enabled. Taps go through checked references to those controllers, so a button
 * can outlive its target. Purchases are followed by polling: PurchaseDialogView looks at the
 * purchase service and the purchase controller on each update and shows or hides its own objects
 * to match.
 */
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/StandInPurchases.h"
#include "scenes/shared/SceneLook.h"
#include "scenes/shared/SceneNodes.h"
#include "scenes/shared/SharedPictures.h"
#include "scenes/store/StoreScreens.h"
#include "state/MyPlayerData.h"
#include "state/StaticStrings.h"
#include "store/BuyItemControl.h"
#include "store/ChangeStoreTabsColor.h"
#include "store/ChatShopController.h"
#include "store/EmojiShopController.h"
#include "store/AdRequestOnShow.h"
#include "store/IAPController.h"
#include "store/StoreAccount.h"

namespace quorvana {
namespace {

// Painted here on the coins tab alone, the one open at first; the other two tabs start in
// kTabOther.
constexpr Color kTabNormal{0.98f, 0.76f, 0.15f, 1.0f};
constexpr Color kTabOther{0.0f, 0.2f, 0.4706f, 1.0f};
constexpr float kTopRow = 310;

// The shop's three pages behind their tabs; opening the shop refreshes what is owned.
class ShopPages : public Cloneable<ShopPages> {
 public:
  // The position is the tab's number: 0 chats, 1 emoji, 2 coins. select and the tab buttons rely
  // on this order.
  std::vector<ObjectHandle> pages;
  Ref<ChangeStoreTabsColor> tabs;
  std::vector<Ref<ChatShopController>> chats;
  std::vector<Ref<EmojiShopController>> emoji;
  std::vector<Ref<BuyItemControl>> packs;
  // Shows the page with this number and hides the rest; a number without a page would hide them
  // all.
  void select(int index) {
    if (ChangeStoreTabsColor* t = tabs.get()) t->SetSelectectedTab(index);
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (GameObject* page = pages[i].get()) page->SetActive(static_cast<int>(i) == index);
  }
  // Chat entries are filled again in full, while emoji entries only have their button switched to
  // owned, which leaves the picture layout made by buildEmojiPage alone.
  void OnEnable() override {
    for (auto& chat : chats)
      if (chat) chat->fillData(chat->index);
    for (auto& pack : emoji)
      if (pack && ownsStorePack(world(), MyPlayerData::EmojiKey, pack->index)) showOwned(pack->button, pack->buttonText);
    // The store's prices arrive once the purchase service is ready, maybe after the first look.
    IAPController* iap = IAPController::registered(world());
    // An empty price means it is not known yet, so the label keeps its "BUY" until a later opening
    // finds one.
    for (auto& pack : packs)
      if (Text* label = pack ? pack->priceText.get() : nullptr; label && iap && !iap->priceText(pack->index).empty())
        label->text = iap->priceText(pack->index);
  }
};

// An entry's buy button: a plate with a caption whose text becomes "Owned".
GameObject& buyButton(World& world, GameObject& entry, std::function<void()> onTap, Text*& caption) {
  // The button is made without a text because look::caption does not return the Text it creates,
  // and the caller needs it in order to change it later.
  GameObject& object = look::button(world, &entry, "BuyButton", {}, {250, 0}, {150, 70}, look::kGo, std::move(onTap));
  GameObject& label = look::label(world, &object, "Label", "BUY", {0, 0}, {150, 70}, 26, look::kWhite, true);
  caption = label.GetComponent<Text>();
  return object;
}

// Row 0 is centred at kTopRow and the next rows follow with a gap of 14: at height 138 they lie at
// 310, 158 and 6. The sum assumes that all rows of a page share one height.
GameObject& entryPanel(World& world, GameObject& page, const std::string& name, int row, float height) {
  GameObject& entry = look::place(sceneNode(world, &page, name), {0, kTopRow - row * (height + 14)}, {680, height});
  look::paint(entry, "panel", look::kPanel);
  return entry;
}

void buildChatPage(World& world, GameObject& page, ShopPages& pages) {
  for (int i = 0; i < static_cast<int>(StaticStrings::chatPrices.size()); ++i) {
    GameObject& entry = entryPanel(world, page, "ChatPack" + std::to_string(i), i, 138);
    auto& shop = entry.AddComponent<ChatShopController>();
    pages.chats.emplace_back(&shop);
    GameObject& name = look::label(world, &entry, "ChatName", {}, {-200, 44}, {240, 40}, 28, look::kInk, true);
    name.GetComponent<Text>()->align = TextAlign::Left;
    GameObject& price = look::label(world, &entry, "PriceText", {}, {30, 44}, {200, 40}, 26, look::kMuted, true);
    look::paint(look::place(sceneNode(world, &entry, "CoinIcon"), {-60, 44}, {28, 28}), "coin-dot", look::kGold);
    // The pack's phrases (six at most), in two rows of three.
    for (int b = 0; b < 6; ++b) {
      // Columns at x = -245, -85 and 75. The last bubble ends at 150, which leaves room before the
      // buy button's left edge at 175.
      const Vec2 at{-245.0f + 160.0f * static_cast<float>(b % 3), b < 3 ? 2.0f : -40.0f};
      GameObject& bubble = look::place(sceneNode(world, &entry, "Bubble" + std::to_string(b)), at, {150, 36});
      look::paint(bubble, "field", look::kField);
      look::label(world, &bubble, "Label", {}, {0, 0}, {146, 36}, 15, look::kInk);
      shop.bubbles.push_back(bubble.handle());
    }
    Text* caption = nullptr;
    Ref<ChatShopController> self(&shop);
    GameObject& buy = buyButton(world, entry, [self] { if (auto* s = self.get()) s->buyChat(); }, caption);
    shop.priceText = Ref<Text>(price.GetComponent<Text>());
    shop.chatName = Ref<Text>(name.GetComponent<Text>());
    shop.button = Ref<Button>(buy.GetComponent<Button>());
    shop.buttonText = Ref<Text>(caption);
    // Comes last, after the texts, button and bubbles are assigned. It is also where this page
    // tells the controller which pack it sells.
    shop.fillData(i);
  }
}

void buildEmojiPage(World& world, GameObject& page, ShopPages& pages) {
  // Makes the shared emoji pictures if the world has none yet, before the entries below are
  // filled.
  ensureSharedPictures(world);
  for (int i = 0; i < static_cast<int>(StaticStrings::emojisPrices.size()); ++i) {
    GameObject& entry = entryPanel(world, page, "EmojiPack" + std::to_string(i), i, 150);
    auto& shop = entry.AddComponent<EmojiShopController>();
    pages.emoji.emplace_back(&shop);
    GameObject& price = look::label(world, &entry, "PriceText", {}, {250, 52}, {150, 36}, 24, look::kMuted, true);
    GameObject& row = look::place(sceneNode(world, &entry, "Emoji"), {-80, 0}, {480, 130});
    // The hidden template hangs on the entry and not on the row, so the layout loop below does not
    // count it among the row's pictures.
    GameObject& picture = look::place(sceneNode(world, &entry, "EmojiTemplate", false), {0, 0}, {56, 56});
    picture.AddComponent<Image>();
    Text* caption = nullptr;
    Ref<EmojiShopController> self(&shop);
    GameObject& buy = buyButton(world, entry, [self] { if (auto* s = self.get()) s->buyEmoji(); }, caption);
    // Lowered by 20 so that its top, at 15, stays clear of the price above, which starts at 34.
    look::place(buy, {250, -20}, {150, 70});
    shop.priceText = Ref<Text>(price.GetComponent<Text>());
    shop.button = Ref<Button>(buy.GetComponent<Button>());
    shop.buttonText = Ref<Text>(caption);
    shop.parent = row.handle();
    shop.emojiTemplate = picture.handle();
    // Must run before the loop, which places whatever children the row has by then. Picture 9 goes
    // to x = -150, y = -32. Two lines of eight hold sixteen; a seventeenth would land on the
    // ninth.
    shop.fillData(i);
    // Two rows of the pack's emoji.
    for (std::size_t k = 0; k < row.childCount(); ++k)
      look::place(*row.child(k), {-210.0f + 60.0f * static_cast<float>(k % 8), k < 8 ? 32.0f : -32.0f}, {54, 54});
  }
}

void buildCoinsPage(World& world, GameObject& page, ShopPages& pages) {
  // Coin packs are numbered from 1, which is the index the controller gets, while the array and
  // the rows count from 0; hence the i - 1.
  for (int i = 1; i <= static_cast<int>(IAPController::kCoinPacks.size()); ++i) {
    GameObject& entry = entryPanel(world, page, "CoinPack" + std::to_string(i), i - 1, 130);
    look::paint(look::place(sceneNode(world, &entry, "CoinIcon"), {-280, 0}, {70, 70}), "coin-dot", look::kGold);
    GameObject& amount = look::label(world, &entry, "Coins", coinText(IAPController::kCoinPacks[static_cast<std::size_t>(i - 1)].coins) + " coins",
                                     {-60, 0}, {320, 60}, 34, look::kInk, true);
    amount.GetComponent<Text>()->align = TextAlign::Left;
    auto& item = entry.AddComponent<BuyItemControl>();
    pages.packs.emplace_back(&item);
    item.index = i;
    Text* caption = nullptr;
    Ref<BuyItemControl> self(&item);
    buyButton(world, entry, [self] { if (auto* s = self.get()) s->buyItem(); }, caption);
    // The buy caption doubles as the price label, so a known price replaces "BUY" on the button
    // itself.
    item.priceText = Ref<Text>(caption);
  }
}

// The stand-in store's payment dialog, drawn while it waits for the player's answer.
class PurchaseDialogView : public Cloneable<PurchaseDialogView> {
 public:
  static constexpr double kNoticeSeconds = 5.0;
  ObjectHandle layer;
  Ref<Text> message;
  Ref<Text> notice;  // what the last purchase came to, for a few seconds
  // Serial of the last notice shown. Comparing serials instead of texts lets the same message
  // appear twice in a row.
  int noticeSeen = 0;
  double noticeUntil = -1;
  // Null when there is no purchase service or it is of another type; the dialog then stays closed
  // and its buttons do nothing.
  static StandInPurchases* store(World& world) { return dynamic_cast<StandInPurchases*>(services(world).purchases.get()); }
  // Follows the service's state instead of waiting for an event: the dialog is open exactly while
  // a product awaits an answer. SetActive is called only when that changes.
  void Update() override {
    StandInPurchases* purchases = store(world());
    const bool asking = purchases && purchases->dialogProduct();
    GameObject* dialog = layer.get();
    if (!dialog) return;
    if (asking && message) {
      // A product the store cannot describe is still asked about, by its id and with "?" as the
      // price.
      const auto product = purchases->product(*purchases->dialogProduct());
      message->text = "Buy " + (product ? product->title : *purchases->dialogProduct()) + " for " +
                      (product ? product->localizedPriceString : std::string("?")) + "?";
    }
    if (dialog->activeSelf() != asking) dialog->SetActive(asking);
    showNotice();
  }
  void showNotice() {
    Text* line = notice.get();
    if (!line) return;
    if (IAPController* iap = IAPController::registered(world()); iap && iap->noticeSerial != noticeSeen) {
      noticeSeen = iap->noticeSerial;
      line->text = iap->notice;
      // A notice first seen at second 12 stays until second 17; a newer one replaces the text and
      // starts the five seconds again.
      noticeUntil = world().time() + kNoticeSeconds;
    }
    const bool shown = world().time() < noticeUntil;
    if (line->gameObject().activeSelf() != shown) line->gameObject().SetActive(shown);
  }
};

void buildPurchaseDialog(World& world, GameObject& screen) {
  GameObject& layer = sceneNode(world, &screen, "PurchaseDialog", false);
  look::fullScreen(layer, {0.05f, 0.07f, 0.12f, 0.55f});
  GameObject& window = look::place(sceneNode(world, &layer, "Window"), {0, 0}, {600, 400});
  look::paint(window, "window", look::kPanel);
  look::label(world, &window, "Heading", "Confirm your purchase", {0, 130}, {560, 50}, 30, look::kMuted, true);
  GameObject& message = look::label(world, &window, "Message", {}, {0, 40}, {560, 100}, 30, look::kInk, true);
  World* home = &world;
  // The store is looked up at the tap, not captured, so the answer goes to whatever service the
  // world has then.
  look::button(world, &window, "ApproveButton", "PAY", {130, -120}, {220, 90}, look::kGo, [home] {
    if (auto* s = PurchaseDialogView::store(*home)) s->approve();
  });
  look::button(world, &window, "RefuseButton", "CANCEL", {-130, -120}, {220, 90}, look::kMuted, [home] {
    if (auto* s = PurchaseDialogView::store(*home)) s->refuse();
  });
  // The view sits on the screen and not on the layer, because the layer starts hidden and the view
  // is what has to switch it on.
  auto& view = screen.AddComponent<PurchaseDialogView>();
  view.layer = layer.handle();
  view.message = Ref<Text>(message.GetComponent<Text>());
  GameObject& notice = look::label(world, &screen, "PurchaseNotice", {}, {0, -470}, {660, 60}, 24, look::kInk, true);
  look::paint(notice, "bubble", {1.0f, 0.95f, 0.7f, 1.0f});
  notice.SetActive(false);
  view.notice = Ref<Text>(notice.GetComponent<Text>());
  // The purchase controller outlives scenes, so its current serial counts as seen; otherwise an
  // old notice would pop up again in a newly built shop.
  if (IAPController* iap = IAPController::registered(world)) view.noticeSeen = iap->noticeSerial;
}

}  // namespace

// Adds a hidden shop screen under screenRoot and the button that opens it to menuCanvas. Opening
// and closing only switch the screen's active flag, so it is built once for each call.
void addShopScreen(World& world, GameObject& screenRoot, GameObject& menuCanvas) {
  // One purchase controller serves every screen of the run; it keeps itself across scenes.
  if (!IAPController::registered(world)) world.createObject("IAPController").AddComponent<IAPController>();

  GameObject& screen = sceneNode(world, &screenRoot, "ShopScreen", false);
  auto& ad = screenRoot.AddComponent<AdRequestOnShow>();
  ad.screen = screen.handle();
  ad.location = AdLocation::StoreWindow;
  look::fullScreen(screen, look::kBackground);
  look::label(world, &screen, "Title", "Store", {0, 530}, {640, 80}, 48, look::kInk, true);
  auto& pages = screen.AddComponent<ShopPages>();
  GameObject& tabRow = look::place(sceneNode(world, &screen, "Tabs"), {0, 430}, {680, 80});
  auto& colors = tabRow.AddComponent<ChangeStoreTabsColor>();
  colors.otherColor = kTabOther;
  pages.tabs = Ref<ChangeStoreTabsColor>(&colors);
  static const char* kTabNames[] = {"CHATS", "EMOJI", "COINS"};
  // i ties together the tab's name, its page, its builder and its colour entry, so a new tab needs
  // all four. Coins (2) is the page open at first. The tabs are centred at x = -225, 0 and 225.
  for (int i = 0; i < 3; ++i) {
    GameObject& page = look::place(sceneNode(world, &screen, std::string(kTabNames[i]) + "Page", i == 2), {0, 0}, {720, 1280});
    pages.pages.push_back(page.handle());
    if (i == 0) buildChatPage(world, page, pages);
    if (i == 1) buildEmojiPage(world, page, pages);
    if (i == 2) buildCoinsPage(world, page, pages);
    Ref<ShopPages> self(&pages);
    GameObject& tab = look::button(world, &tabRow, std::string(kTabNames[i]) + "Tab", kTabNames[i], {-225.0f + 225.0f * i, 0},
                                   {215, 76}, i == 2 ? kTabNormal : kTabOther, [self, i] {
                                     if (auto* p = self.get()) p->select(i);
                                   });
    colors.tabs.emplace_back(tab.GetComponent<Image>());
  }
  // The buttons keep a handle, not a reference, and check it at the tap, so they do nothing once
  // the screen is gone.
  const ObjectHandle screenHandle = screen.handle();
  look::button(world, &screen, "CloseShopButton", "BACK", {0, -570}, {260, 70}, look::kMuted, [screenHandle] {
    if (GameObject* s = screenHandle.get()) s->SetActive(false);
  });
  // Built after the pages so that the dialog is drawn over them.
  buildPurchaseDialog(world, screen);

  // Created without a text because look::button writes its captions in white; the dark one for the
  // gold plate is added separately.
  GameObject& open = look::button(world, &menuCanvas, "ShopButton", {}, {140, -470}, {260, 80}, look::kGold, [screenHandle] {
    if (GameObject* s = screenHandle.get()) s->SetActive(true);
  });
  look::caption(world, open, "SHOP", 30, look::kInk);
}

}  // namespace quorvana
