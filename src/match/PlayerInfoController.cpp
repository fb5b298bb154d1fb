/*
 * Fills and opens the statistics window. Both ShowPlayerInfo overloads switch the two buttons,
 * open the window and pass a picture, name and record to FillData, which writes the texts. Awake
 * has to run before that, because it saves the picture FillData falls back on.
 */
#include "match/PlayerInfoController.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "state/GameManager.h"
#include "state/StaticStrings.h"

namespace quorvana {
namespace {
void show(const Ref<Button>& button, bool visible) {
  if (Button* b = button.get()) b->gameObject().SetActive(visible);
}
void setText(const Ref<Text>& field, const std::string& value) {
  if (Text* t = field.get()) t->text = value;
}
}  // namespace

void PlayerInfoController::Awake() {
  if (!StaticStrings::isFourPlayerModeEnabled) {
    if (Text* t = FourPlayerWinsValue.get()) t->gameObject().SetActive(false);
    if (Text* t = FourPlayerWinsText.get()) t->gameObject().SetActive(false);
  }
  // Read before FillData replaces the sprite; later it would be some player's picture.
  if (Image* image = avatar.get()) defaultAvatar = image->sprite;
}

void PlayerInfoController::ShowPlayerInfo(const Picture& picture, const std::string& name, const MyPlayerData& data) {
  show(editProfileButton, false);
  show(addFriendButton, true);
  if (GameObject* w = window.get()) w->SetActive(true);
  FillData(picture, name, data);
}

void PlayerInfoController::ShowPlayerInfo(int shown) {
  index = shown;
  if (GameObject* w = window.get()) w->SetActive(true);
  GameManager& registry = GameManager::Instance(world());
  // Index 0 is answered from the registry's own fields, not from playerObjects, so it works
  // without any seats.
  if (shown == 0) {
    FillData(registry.avatarMy, registry.nameMy, registry.myPlayerData);
    show(editProfileButton, true);
    show(addFriendButton, false);
    return;
  }
  show(addFriendButton, true);
  show(editProfileButton, false);
  log().write("Player info " + std::to_string(shown));
  // The window is already open here, so an index without a seat leaves its texts as they were.
  if (shown < 0 || shown >= static_cast<int>(registry.playerObjects.size())) return;
  const auto& seat = registry.playerObjects[static_cast<std::size_t>(shown)];
  if (seat) FillData(seat->avatar, seat->name, seat->data);
}

std::string PlayerInfoController::winRateText(int wins, int played) {
  // Zero games must be caught before the division below.
  if (played == 0 || wins == 0) return "0%";
  // nearbyint rounds in the default mode, to nearest with halves to the even neighbour.
  const double rate = std::nearbyint(static_cast<double>(wins) * 100.0 / static_cast<double>(played));
  // 1 win in 8 games is 12.5 and gives "12%", while 3 in 8 is 37.5 and gives "38%".
  return std::to_string(static_cast<long long>(rate)) + "%";
}

void PlayerInfoController::FillData(const Picture& picture, const std::string& name, const MyPlayerData& data) {
  // Picture and name are set ahead of the record check, so they change even while the statistics
  // are still awaited.
  if (Image* image = avatar.get()) image->sprite = picture.empty() ? defaultAvatar : picture;
  setText(playername, name);
  // A record whose fetch has not come back keeps what the window showed before.
  if (!data.hasData()) return;
  // The win rate covers both modes together: 3 two-player and 2 four-player wins in 8 games make
  // 62.5, shown as "62%".
  const int won = data.GetTwoPlayerWins() + data.GetFourPlayerWins();
  const int played = data.GetPlayedGamesCount();
  setText(TotalEarningsValue, std::to_string(data.GetTotalEarnings()));
  setText(GamesPlayedValue, std::to_string(played));
  setText(CurrentMoneyValue, std::to_string(data.GetCoins()));
  setText(GamesWonValue, std::to_string(won));
  log().write("WON: " + std::to_string(won));
  log().write("played: " + std::to_string(played));
  setText(WinRateValue, winRateText(won, played));
  setText(TwoPlayerWinsValue, std::to_string(data.GetTwoPlayerWins()));
  setText(FourPlayerWinsValue, std::to_string(data.GetFourPlayerWins()));
}

}  // namespace quorvana
