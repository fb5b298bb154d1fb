#pragma once
// What one device saw of a match's dice, and its verdict: the commitment and match id read from
// the room before the first roll (room properties "dc" and "mi"), every roll and Arrow bonus
// as the server's event brought it ("value;player;n"), and the seed revealed at the end
// ("seed;clientSeed,clientSeed,..."). The device's results window shows verdictText of it.
#include <optional>
#include <string>
#include <string_view>

#include "fairdice/MatchRecord.h"

namespace quorvana::fairdice {

class DiceLedger {
 public:
  // A new match: what the room holds now.
  void matchStarted(std::string room, std::string matchId, std::string commitment);
  // A roll (6 faces) or bonus (5 faces) event's text; false when it is not "value;player;n".
  bool draw(int faces, std::string_view text);
  // The seed event's text; false when it is not "seed;seeds". The verdict is known from then.
  bool reveal(std::string_view text);

  // The first draw came with a commitment already read.
  bool commitmentBeforeFirstRoll() const { return commitmentFirst_; }
  const std::optional<Verdict>& verdict() const { return verdict_; }
  const MatchRecord& record() const { return record_; }

 private:
  MatchRecord record_;
  bool commitmentFirst_ = false;
  std::optional<Verdict> verdict_;
};

}  // namespace quorvana::fairdice
