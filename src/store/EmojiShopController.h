#pragma once
// One entry of the emoji shop: paid emoji pack `index` (pack index + 1 among the pictures,
// pack 0 being free) with its price, its emoji shown under `parent` and a buy button. Buying
// follows the chat shop's checks and sends no wallet report.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Picture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace quorvana {

class EmojiShopController : public Cloneable<EmojiShopController> {
 public:
  Ref<Text> priceText, chatName;
  Ref<Button> button;
  Ref<Text> buttonText;
  int price = 0;
  int index = 0;
  std::vector<ObjectHandle> bubbles;
  ObjectHandle parent;         // where the pack's emoji are shown
  ObjectHandle emojiTemplate;  // one emoji picture (an Image)
  std::vector<Picture> emojiSprites;
  int emojiPerPack = 12;
  int packsCount = 6;

  void fillData(int packIndex);
  void buyEmoji();
};

}  // namespace quorvana
