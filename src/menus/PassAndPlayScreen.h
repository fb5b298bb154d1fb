#pragma once
// The pass-and-play screen of the menu: two to four seats at this device, each a person or a
// computer of a level (a tap on a seat goes to its next choice; seat 1 is always a person,
// seats 3 and 4 may stay empty), and START, which plays the match on this device alone with
// no stake.
#include <array>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Text.h"
#include "state/GameManager.h"

namespace quorvana {

class PassAndPlayScreen : public Component {
 public:
  enum class Choice { Person, Easy, Normal, Hard, Empty };
  static constexpr int kSeats = 4;

  std::array<Ref<Text>, kSeats> seatTexts;
  std::array<Choice, kSeats> choices{Choice::Person, Choice::Person, Choice::Empty, Choice::Empty};

  void OnEnable() override;
  // The seat's next choice: person, computer Easy, Normal, Hard, (seats 3 and 4) empty.
  void nextChoice(int seat);
  // The seats as chosen, empty ones left out.
  std::vector<GameManager::PassAndPlaySeat> seats() const;
  void startMatch();
  void close();

  // "PERSON", "CPU · HARD", "EMPTY".
  static const char* choiceText(Choice choice);

 private:
  void show();
};

}  // namespace quorvana
