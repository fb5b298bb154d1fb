#pragma once
// The avatar frame of one board corner: name, picture, the crown of the first finisher, the
// finishing place badge and the marks of a player who left.
#include <string>
#include <vector>

#include "platform/core/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Picture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace quorvana {

class SeatAwayMark;

class PlayerAvatarController : public Cloneable<PlayerAvatarController> {
 public:
  Ref<Text> Name;
  Ref<Image> Avatar;
  ObjectHandle Timer;  // not used
  ObjectHandle leftRoomObject;
  ObjectHandle MainObject;
  ObjectHandle Crown;
  Ref<Image> Position;
  std::vector<Picture> PositionSprites;  // entry k - 1 for place k
  int Score = 0;                         // not used
  bool Active = true;                    // still playing: neither finished nor left
  bool finished = false;
  Ref<AudioSource> PlayerLeftRoomAudio;
  ObjectHandle CpuMark;  // shown on a computer's frame
  Ref<Text> CpuMarkText;
  Ref<SeatAwayMark> AwayMark;  // "Reconnecting… 42 s" and "AUTO"

  // Shows (with `text`) or hides the computer mark.
  void showComputerMark(bool computer, const std::string& text);

  // Marks the seat as left (nothing once it has finished).
  void PlayerLeftRoom();
  // Shows the badge of place `index` (1-4); other values are ignored.
  void setPositionSprite(int index);
  void PlayerFinishedGame() {}

  bool hasLeft() const { return !Active && !finished; }
};

}  // namespace quorvana
