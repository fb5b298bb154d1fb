#pragma once
// The in-match chat window: the free phrases, the emoji of the free pack and of every emoji
// pack the player owns, and the phrases of every chat pack he owns. A tap sends the phrase or
// emoji to the other devices and shows it in the local player's own bubble.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Picture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace quorvana {

class ChatWindowController : public Cloneable<ChatWindowController> {
 public:
  static constexpr const char* kBubbleState = "MessageBubbleAnimation";

  ObjectHandle gridView;             // phrase buttons
  ObjectHandle horizontalEmojiView;  // emoji buttons
  ObjectHandle ChatMessageButtonPrefab;  // its first child carries the text
  ObjectHandle ChatEmojiButtonPrefab;    // its own picture shows the emoji
  Ref<Text> ChatButton;
  ObjectHandle chatWindow;
  ObjectHandle myChatBubble;  // carries an Animator with "MessageBubbleAnimation"
  Ref<Text> myChatBubbleText;
  Ref<Image> myChatBubbleImage;
  std::vector<Picture> emojiSprites;
  int emojiPerPack = 12;
  int packsCount = 6;

  // The window closes by itself this many seconds before the local player's ring runs out,
  // so the dice under it can still be rolled (the ring does not stop for the chat).
  static constexpr float kCloseBeforeTimeout = 3.0f;
  ObjectHandle myTimer;  // the local player's turn ring (UpdatePlayerTimer)

  void Awake() override;
  void Update() override;
  // Only an open window watches the ring.
  std::int64_t idleUpdates(double, std::int64_t limit) const override;

  // Sends the phrase (the parameter is the phrase itself).
  void SendMessageEvent(const std::string& index);
  void SendMessageEventEmoji(int index);

  // Which packs the window offers, from the ownership texts of the player's record.
  static bool chatPackOffered(const std::string& chats, int pack);
  static bool emojiPackOffered(const std::string& emoji, int pack);

 private:
  // A copy of `prefab` in `container` whose tap calls `onTap` while this window exists.
  GameObject* addButton(const ObjectHandle& prefab, const ObjectHandle& container,
                        std::function<void(ChatWindowController&)> onTap);
  void addPhraseButton(const std::string& phrase);
  void addEmojiButton(int index);
  void closeWindow();
  // Seconds left on the local player's running ring, or a large value when it is not running.
  float secondsLeftOnMyTurn() const;
};

// Plays the bubble animation of `bubble` (its Animator's "MessageBubbleAnimation").
void playChatBubble(const ObjectHandle& bubble);

}  // namespace quorvana
