/*
 * Builds the chat buttons once, in Awake, from what the player's record says he owns, and turns a
 * tap into a message. The tap ends in SendMessageEvent or SendMessageEventEmoji, which raise a
 * match event unless the game is offline, close the window and play the player's own bubble. While
 * the window is open, Update watches the turn ring and closes it when time gets short. Scene
 * objects are reached through handles that may be empty, so they are tested at the point of use.
 */
#include "match/ChatWindowController.h"

#include "match/MatchRoom.h"
#include "match/UpdatePlayerTimer.h"
#include "platform/core/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayout.h"
#include "state/GameManager.h"
#include "state/NetEventCode.h"
#include "state/StaticGameVariablesController.h"
#include "state/StaticStrings.h"

namespace quorvana {

void playChatBubble(const ObjectHandle& bubble) {
  GameObject* object = bubble.get();
  if (!object) return;
  object->SetActive(true);
  if (auto* animator = object->GetComponent<Animator>()) animator->Play(ChatWindowController::kBubbleState);
}

bool ChatWindowController::chatPackOffered(const std::string& chats, int pack) { return ownsPack(chats, pack); }

bool ChatWindowController::emojiPackOffered(const std::string& emoji, int pack) {
  // Pack 0 is free; the shops number the paid packs from 0, so pack p is stored as p - 1.
  return pack == 0 || ownsPack(emoji, pack - 1);
}

// Without the shared variables object the sprites and pack sizes keep the values already set on
// this component. Ownership is read once here, so the set of buttons stays fixed afterwards.
void ChatWindowController::Awake() {
  if (auto* shared = StaticGameVariablesController::find(world())) {
    emojiSprites = shared->emoji;
    emojiPerPack = shared->emojiPerPack;
    packsCount = shared->packsCount;
  }
  const MyPlayerData& mine = GameManager::Instance(world()).myPlayerData;
  const std::string chats = mine.GetChats();
  const std::string emoji = mine.GetEmoji();
  for (const auto& phrase : StaticStrings::chatMessages) addPhraseButton(phrase);
  for (int pack = 0; pack < packsCount; ++pack) {
    if (!emojiPackOffered(emoji, pack)) continue;
    // Emoji are numbered through all packs, owned or not: with 12 per pack, the fourth emoji of
    // pack 2 is 2 * 12 + 3 = 27. The same number picks the sprite and goes out in the event.
    for (int k = 0; k < emojiPerPack; ++k) addEmojiButton(pack * emojiPerPack + k);
  }
  for (std::size_t pack = 0; pack < StaticStrings::chatMessagesExtended.size(); ++pack) {
    if (!chatPackOffered(chats, static_cast<int>(pack))) continue;
    for (const auto& phrase : StaticStrings::chatMessagesExtended[pack]) addPhraseButton(phrase);
  }
  // The layouts are arranged once, after the last button has been added.
  for (const ObjectHandle* container : {&gridView, &horizontalEmojiView})
    if (GameObject* box = container->get())
      if (auto* layout = box->GetComponent<GridLayout>()) layout->arrange();
}

float ChatWindowController::secondsLeftOnMyTurn() const {
  constexpr float kNotRunning = 1e9f;
  const GameManager& gm = GameManager::Instance(world());
  GameObject* ring = myTimer.get();
  if (!gm.isMyTurn || !ring || !ring->activeInHierarchy()) return kNotRunning;
  const auto* timer = ring->GetComponent<UpdatePlayerTimer>();
  if (!timer || timer->paused) return kNotRunning;
  return timer->fill() * gm.playerTime;
}

std::int64_t ChatWindowController::idleUpdates(double, std::int64_t limit) const {
  const GameObject* window = chatWindow.get();
  return window && window->activeSelf() ? 0 : limit;
}

void ChatWindowController::Update() {
  GameObject* window = chatWindow.get();
  if (!window || !window->activeSelf()) return;
  if (secondsLeftOnMyTurn() <= kCloseBeforeTimeout) {
    log().write("Chat closed: the turn is running out");
    closeWindow();
  }
}

GameObject* ChatWindowController::addButton(const ObjectHandle& prefab, const ObjectHandle& container,
                                             std::function<void(ChatWindowController&)> onTap) {
  GameObject* original = prefab.get();
  GameObject* parent = container.get();
  if (!original || !parent) return nullptr;
  GameObject& button = world().instantiate(*original, parent);
  button.SetActive(true);
  button.localScale = {1.0f, 1.0f, 1.0f};
  if (auto* tap = button.GetComponent<Button>()) {
    // The listener holds a Ref instead of a bare pointer, so a tap after this controller is gone
    // does nothing.
    Ref<ChatWindowController> self(this);
    tap->addListener([self, onTap] {
      if (self) onTap(*self);
    });
  }
  return &button;
}

// The phrase is captured by value because the tap comes long after the reference passed in here
// has ended.
void ChatWindowController::addPhraseButton(const std::string& phrase) {
  GameObject* button =
      addButton(ChatMessageButtonPrefab, gridView, [phrase](ChatWindowController& chat) { chat.SendMessageEvent(phrase); });
  if (GameObject* label = button ? button->child(0) : nullptr)
    if (auto* text = label->GetComponent<Text>()) text->text = phrase;
}

void ChatWindowController::addEmojiButton(int index) {
  GameObject* button =
      addButton(ChatEmojiButtonPrefab, horizontalEmojiView, [index](ChatWindowController& chat) { chat.SendMessageEventEmoji(index); });
  // An index beyond the loaded sprites leaves the prefab's own picture, and the button still sends
  // its index.
  if (auto* image = button ? button->GetComponent<Image>() : nullptr; image && index < static_cast<int>(emojiSprites.size()))
    image->sprite = emojiSprites[static_cast<std::size_t>(index)];
}

void ChatWindowController::closeWindow() {
  if (GameObject* w = chatWindow.get()) w->SetActive(false);
  if (Text* label = ChatButton.get()) label->text = "CHAT";
}

void ChatWindowController::SendMessageEvent(const std::string& index) {
  log().write("Button Clicked " + index);
  if (!GameManager::Instance(world()).offlineMode)
    raiseMatchEvent(world(), code(NetEventCode::SendChatMessage), index + ";" + localRoomName(world()));
  closeWindow();
  // The bubble shows either text or a picture; each send method hides the other's part, or the
  // previous message would stay visible beside the new one.
  if (Image* image = myChatBubbleImage.get()) image->gameObject().SetActive(false);
  if (Text* text = myChatBubbleText.get()) {
    text->gameObject().SetActive(true);
    text->text = index;
  }
  playChatBubble(myChatBubble);
}

void ChatWindowController::SendMessageEventEmoji(int index) {
  log().write("Button Clicked " + std::to_string(index));
  if (!GameManager::Instance(world()).offlineMode)
    raiseMatchEvent(world(), code(NetEventCode::SendChatEmojiMessage),
                    std::to_string(index) + ";" + localRoomName(world()));
  closeWindow();
  if (Image* image = myChatBubbleImage.get()) {
    image->gameObject().SetActive(true);
    // An index outside the sprite list leaves the bubble's last picture in place.
    if (index >= 0 && index < static_cast<int>(emojiSprites.size())) image->sprite = emojiSprites[static_cast<std::size_t>(index)];
  }
  if (Text* text = myChatBubbleText.get()) text->gameObject().SetActive(false);
  playChatBubble(myChatBubble);
}

}  // namespace quorvana
