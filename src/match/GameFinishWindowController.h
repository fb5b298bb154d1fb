#pragma once
#include <optional>
// The results window: one row per player, first place on top, the prizes of the first two
// rows and a highlight on the local player's row. Players who left are not listed.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace quorvana {

class PlayerObject;

class GameFinishWindowController : public Cloneable<GameFinishWindowController> {
 public:
  ObjectHandle Window;
  std::vector<ObjectHandle> AvatarsMain;  // the rows
  std::vector<Ref<Image>> AvatarsImage;
  std::vector<Ref<Text>> Names;
  std::vector<ObjectHandle> Backgrounds;       // highlight of the local player's row
  std::vector<ObjectHandle> PrizeMainObjects;  // prize badges of rows 0 and 1
  std::vector<Ref<Text>> prizeText;
  std::vector<ObjectHandle> placeIndicators;
  Ref<Text> title;                    // the local player's place: "You won", "2nd place"
  std::vector<Ref<Text>> placeTexts;  // the number on each row's place mark
  std::vector<ObjectHandle> CpuMarks;  // per row, shown for a computer player
  std::vector<Ref<Text>> CpuMarkTexts;  // "CPU", or "CPU · Hard" where the level was chosen
  Ref<Text> diceLine;                   // a refereed match's dice check, under the title

  void Awake() override;

  // The window's title for the local player's place (1-based; 0 when he has none yet).
  static std::string titleFor(int place);

  // `finished` in finishing order, then `others` (still playing) below them.
  void showWindow(const std::vector<std::shared_ptr<PlayerObject>>& finished,
                  const std::vector<std::shared_ptr<PlayerObject>>& others, int first, int second);
  // The prize the server booked for the local player: shown on his row's badge in place of
  // the board's figure (nothing when his row has no badge).
  void showBookedPrize(int prize);
  // The dice check's line ("Dice verified", "Dice could not be verified: roll 12").
  void showDiceLine(const std::string& line);

 private:
  void showRow(std::size_t row, const PlayerObject& player, const std::string& localName);
  std::optional<std::size_t> localRow_;
};

}  // namespace quorvana
