/*
 * Lets the player set up a match on one device and starts it. Taps change the choices array, and
 * show redraws the seat labels from it. startMatch turns the same array into the seat list, writes
 * that with the match settings into the shared GameManager, and loads the game scene.
 */
#include "menus/PassAndPlayScreen.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace quorvana {

const char* PassAndPlayScreen::choiceText(Choice choice) {
  switch (choice) {
    case Choice::Person: return "PERSON";
    case Choice::Easy: return "CPU · EASY";
    case Choice::Normal: return "CPU · NORMAL";
    case Choice::Hard: return "CPU · HARD";
    case Choice::Empty: return "EMPTY";
  }
  return "";
}

void PassAndPlayScreen::OnEnable() { show(); }

void PassAndPlayScreen::nextChoice(int seat) {
  if (seat <= 0 || seat >= kSeats) return;  // seat 1 holds the device: always a person
  Choice& choice = choices[static_cast<std::size_t>(seat)];
  // The last choice depends on the seat: index 1 stops at Hard, so (3 + 1) % 4 returns to Person,
  // while indexes 2 and 3 go on to Empty before (4 + 1) % 5 wraps. At least two seats therefore
  // stay filled.
  const int last = seat >= 2 ? static_cast<int>(Choice::Empty) : static_cast<int>(Choice::Hard);
  choice = static_cast<Choice>((static_cast<int>(choice) + 1) % (last + 1));
  show();
}

std::vector<GameManager::PassAndPlaySeat> PassAndPlayScreen::seats() const {
  std::vector<GameManager::PassAndPlaySeat> out;
  for (Choice choice : choices) {
    if (choice == Choice::Empty) continue;
    GameManager::PassAndPlaySeat seat;
    seat.person = choice == Choice::Person;
    // Normal sets no level here and so keeps the default of PassAndPlaySeat.
    if (choice == Choice::Easy) seat.level = rules::ComputerLevel::Easy;
    if (choice == Choice::Hard) seat.level = rules::ComputerLevel::Hard;
    out.push_back(seat);
  }
  return out;
}

void PassAndPlayScreen::startMatch() {
  GameManager& gm = GameManager::Instance(world());
  // A second tap must not set up the match again, since it would save the already forced offline
  // mode as the earlier one.
  if (gm.gameSceneStarted) return;
  gm.passAndPlaySeats = seats();
  gm.offlineModeBeforePassAndPlay = gm.offlineMode;
  gm.offlineMode = true;
  gm.passAndPlay = true;
  gm.payoutCoins = 0;  // people at one device play for no coins
  // Counts the filled seats only: the initial choices give 2.
  gm.requiredPlayers = static_cast<int>(gm.passAndPlaySeats.size());
  std::string seatsText;
  for (Choice choice : choices) seatsText += std::string(seatsText.empty() ? "" : ", ") + choiceText(choice);
  log().write("Pass-and-play: " + seatsText);
  world().loadScene(gm.GameScene);
  gm.gameSceneStarted = true;
}

void PassAndPlayScreen::close() { gameObject().SetActive(false); }

void PassAndPlayScreen::show() {
  for (int k = 0; k < kSeats; ++k)
    if (Text* text = seatTexts[static_cast<std::size_t>(k)].get())
      text->text = "SEAT " + std::to_string(k + 1) + ":  " + choiceText(choices[static_cast<std::size_t>(k)]);
}

}  // namespace quorvana
