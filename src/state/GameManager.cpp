/*
 * Finds the one registry a World keeps and blanks its room state between matches.
 */
#include "state/GameManager.h"

#include "platform/core/World.h"

namespace quorvana {

GameManager& GameManager::Instance() { return World::current().single<GameManager>(); }

GameManager& GameManager::Instance(World& world) { return world.single<GameManager>(); }

void GameManager::resetAllData() {
  gameSceneStarted = false;
  resumedMatch.clear();
  bookedStakeText.clear();
  readyPlayersCount = 1;
  // Fresh lists of three keep indexes 0 to 2 valid; clearing them would leave no seats to write
  // into.
  opponentsIDs = std::vector<std::string>(3);
  opponentsAvatars = std::vector<Picture>(3);
  opponentsNames = std::vector<std::string>(3);
  currentPlayersCount = 0;
  readyToAnimateCoins = false;
  opponentDisconnected = false;
  offlineMode = false;
  stopTimer = false;
  opponentActive = true;
}

}  // namespace quorvana
