#pragma once
// A device's side of a match the server referees (docs/protocol.md, "Refereed matches"): the
// client seed it sends with its ready event, and the dice it saw. Every roll and Arrow bonus
// comes from the server; the commitment the room held before the first of them is read then,
// and when the server reveals the seed at the end every draw is checked against it. The
// results window shows the verdict ("Dice verified" or what failed).
#include <optional>
#include <string>
#include <string_view>

#include "fairdice/DiceLedger.h"

namespace quorvana {

class World;

class RefereeLink {
 public:
  // A new match on `world`'s room service: refereed when the service's server rolls the dice.
  void begin(World& world);
  bool refereed() const { return refereed_; }
  // 32 lower-case hex digits from the system's random source, new for each match.
  const std::string& clientSeed() const { return clientSeed_; }

  // A DiceRoll (6 faces) or ArrowBonus (5 faces) from the server, "value;player;n": kept for
  // the check; the first one reads the room's commitment ("dc") and match id ("mi"). False
  // when the text is not one.
  bool noteDraw(World& world, int faces, std::string_view text);
  // The DiceSeed text: the verdict is known from then on. False when the text is not one.
  bool reveal(std::string_view text);
  // The results window's dice line, once the seed came.
  std::optional<std::string> verdictLine() const;

 private:
  bool refereed_ = false;
  bool started_ = false;
  std::string clientSeed_;
  fairdice::DiceLedger ledger_;
};

}  // namespace quorvana
