/*
 * Fills the results window from two lists: finished players take the top rows and those still
 * playing follow. showWindow sets prizes and title and calls showRow for each player; showRow also
 * remembers which row is the local player's. showBookedPrize relies on that row, so it has an
 * effect only after showWindow. The row lists are read through bounds-checked helpers, so a
 * shorter list in the scene just leaves that part out.
 */
#include "match/GameFinishWindowController.h"

#include "match/MatchRoom.h"
#include "platform/core/GameObject.h"
#include "state/ComputerPlayers.h"
#include "state/GameManager.h"
#include "state/PlayerObject.h"

namespace quorvana {
namespace {
template <class T>
T* at(const std::vector<Ref<T>>& list, std::size_t i) {
  return i < list.size() ? list[i].get() : nullptr;
}
GameObject* at(const std::vector<ObjectHandle>& list, std::size_t i) { return i < list.size() ? list[i].get() : nullptr; }
void setActive(GameObject* object, bool active) {
  if (object) object->SetActive(active);
}
}  // namespace

void GameFinishWindowController::Awake() {
  // Rows start hidden and showRow turns on those it fills, so a two-player match leaves the others
  // unseen.
  for (auto& row : AvatarsMain) setActive(row.get(), false);
}

std::string GameFinishWindowController::titleFor(int place) {
  switch (place) {
    case 0: return "Results";
    case 1: return "You won";
    case 2: return "2nd place";
    case 3: return "3rd place";
    default: return std::to_string(place) + "th place";
  }
}

void GameFinishWindowController::showRow(std::size_t row, const PlayerObject& player, const std::string& localName) {
  setActive(at(AvatarsMain, row), true);
  if (Image* image = at(AvatarsImage, row)) image->sprite = player.avatar;
  if (Text* name = at(Names, row)) name->text = player.name;
  if (player.id == localName) {
    setActive(at(Backgrounds, row), true);
    localRow_ = row;
  }
  setActive(at(CpuMarks, row), player.isBot);
  if (Text* mark = at(CpuMarkTexts, row))
    mark->text = player.isBot ? computerMark(player.level, GameManager::Instance(world()).offlineMode) : std::string();
  if (Text* place = at(placeTexts, row)) place->text = std::to_string(row + 1);
}

void GameFinishWindowController::showBookedPrize(int prize) {
  // Prize badges exist for rows 0 and 1 only; a local player further down, or not yet placed in a
  // row, changes nothing.
  if (!localRow_ || *localRow_ > 1) return;
  if (Text* t = at(prizeText, *localRow_)) t->text = std::to_string(prize);
}

void GameFinishWindowController::showWindow(const std::vector<std::shared_ptr<PlayerObject>>& finished,
                                            const std::vector<std::shared_ptr<PlayerObject>>& others, int first,
                                            int second) {
  if (second == 0) setActive(at(PrizeMainObjects, 1), false);
  if (first == 0) setActive(at(PrizeMainObjects, 0), false);  // a match for no coins (pass-and-play)
  if (Text* t = at(prizeText, 0)) t->text = std::to_string(first);
  if (Text* t = at(prizeText, 1)) t->text = std::to_string(second);
  setActive(Window.get(), true);
  const std::string localName = localRoomName(world());
  // Stays 0 if the local player is not among the finished, which gives the title "Results".
  int localPlace = 0;
  for (std::size_t k = 0; k < finished.size(); ++k) {
    showRow(k, *finished[k], localName);
    if (finished[k]->id == localName) localPlace = static_cast<int>(k) + 1;
  }
  // Several people share a pass-and-play device: the title names the winner, not "you".
  const bool shared = GameManager::Instance(world()).passAndPlay && !finished.empty();
  if (Text* heading = title.get()) heading->text = shared ? finished[0]->name + " won" : titleFor(localPlace);
  for (std::size_t j = 0; j < others.size(); ++j) {
    const std::size_t row = finished.size() + j;
    // Row 1 belongs to someone still playing, so second place is not won yet and its badge is
    // hidden.
    if (row == 1) setActive(at(PrizeMainObjects, 1), false);
    showRow(row, *others[j], localName);
    // With two or more still playing their order is open, so their place marks are hidden. A
    // single one left has a certain place: after three finishers he is in row 3 and keeps the mark
    // 4.
    if (others.size() > 1) setActive(at(placeIndicators, row), false);
  }
}

void GameFinishWindowController::showDiceLine(const std::string& line) {
  if (Text* text = diceLine.get()) {
    text->text = line;
    text->gameObject().SetActive(true);
  }
}

}  // namespace quorvana
