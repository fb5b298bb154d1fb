/*
 * Feeds the dice the server sends into a DiceLedger and reads the verdict back from it. begin()
 * has to come first for each match: it empties the ledger and clears started_, so that the next
 * noteDraw() ties the ledger to the room. Later draws go straight to the ledger, as does reveal(),
 * and verdictLine() has no value until the ledger holds a verdict.
 */
#include "match/RefereeLink.h"

#include <random>

#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/RoomConnection.h"

namespace quorvana {
namespace {

std::string roomText(const RoomProperties& properties, const char* key) {
  const auto it = properties.find(key);
  const auto* text = it == properties.end() ? nullptr : std::get_if<std::string>(&it->second);
  return text ? *text : std::string();
}

}  // namespace

void RefereeLink::begin(World& world) {
  const auto& rooms = services(world).rooms;
  refereed_ = rooms && rooms->serverRollsDice();
  started_ = false;
  ledger_ = fairdice::DiceLedger{};
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device source;
  clientSeed_.clear();
  // The mask keeps the low four bits: 0x2b & 15 is 11, the digit 'b'.
  for (int i = 0; i < 32; ++i) clientSeed_ += kHex[source() & 15];
}

bool RefereeLink::noteDraw(World& world, int faces, std::string_view text) {
  if (!started_) {
    // The commitment is the room's before the first roll: the server sets it before it
    // relays the start, so it reached this device before any draw.
    started_ = true;
    const auto& rooms = services(world).rooms;
    const auto* connection = dynamic_cast<const RoomConnection*>(rooms.get());
    // Stands in when there is no RoomConnection, so both lookups below give empty strings.
    const RoomProperties none;
    const RoomProperties& properties = connection ? connection->roomProperties() : none;
    ledger_.matchStarted(rooms ? rooms->roomName() : std::string(), roomText(properties, "mi"), roomText(properties, "dc"));
  }
  return ledger_.draw(faces, text);
}

bool RefereeLink::reveal(std::string_view text) { return ledger_.reveal(text); }

std::optional<std::string> RefereeLink::verdictLine() const {
  if (!ledger_.verdict()) return std::nullopt;
  return fairdice::verdictText(*ledger_.verdict());
}

}  // namespace quorvana
