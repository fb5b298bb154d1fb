/*
 * Builds the chat text of a private-room invitation and reads the stake and room code back out of
 * it.
 */
#include "online/SocialTexts.h"

#include <charconv>
#include <vector>

#include "match/MatchEventText.h"

namespace quorvana {

std::string invitationText(const std::string& senderName, const std::string& message) {
  return std::string(kInviteToPlayPrivate) + ";" + senderName + ";" + message;
}

std::optional<InvitationFields> readInvitation(const std::string& text) {
  if (text.find(kInviteToPlayPrivate) == std::string::npos) return std::nullopt;
  const auto fields = splitEventText(text);
  // Tag, name, stake and code make four fields; a name such as "A;B" makes five, and the stake is
  // still the last but one.
  if (fields.size() < 4) return std::nullopt;
  const std::string& stake = fields[fields.size() - 2];
  InvitationFields out;
  const auto [end, error] = std::from_chars(stake.data(), stake.data() + stake.size(), out.stake);
  // Parsing must reach the field's end, so "500x" is refused.
  if (stake.empty() || error != std::errc() || end != stake.data() + stake.size()) return std::nullopt;
  out.room = fields.back();
  if (out.room.empty()) return std::nullopt;
  return out;
}

}  // namespace quorvana
