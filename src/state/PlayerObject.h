#pragma once
// One seat of a match: its dice, pawns, home lock, identity, timer ring, chat bubble,
// statistics record and finishing count. Created by match setup, held in
// GameManager::playerObjects in turn order.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Picture.h"
#include "rules/ComputerLevels.h"
#include "state/MyPlayerData.h"

namespace quorvana {

class PlayerObject : public std::enable_shared_from_this<PlayerObject> {
 public:
  // Stores the identity; a computer seat (an id containing "_BOT", case-sensitive) gets
  // made-up statistics drawn from the running world's random source.
  PlayerObject(std::string name, std::string id, Picture avatar);
  // The constructor, then the backend fetch of a human seat's statistics.
  static std::shared_ptr<PlayerObject> create(std::string name, std::string id, Picture avatar);

  // Fetches a human seat's data record from the backend into `data`; a failure only logs.
  void getPlayerDataRequest(const std::string& accountId);

  static bool isBotId(const std::string& id) { return id.find("_BOT") != std::string::npos; }

  ObjectHandle dice;
  std::vector<ObjectHandle> pawns;
  ObjectHandle homeLockObjects;
  bool canEnterHome = false;
  std::string name;
  Picture avatar;
  std::string id;
  ObjectHandle timer;
  ObjectHandle AvatarObject;
  ObjectHandle ChatBubble;
  ObjectHandle ChatBubbleText;
  ObjectHandle ChatbubbleImage;
  MyPlayerData data;
  bool isBot = false;
  // How a computer seat chooses its moves (public rooms: Normal).
  rules::ComputerLevel level = rules::ComputerLevel::Normal;
  int finishedPawns = 0;
};

}  // namespace quorvana
