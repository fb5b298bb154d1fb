#pragma once
// The private-room invitation, a chat private message: fields joined by ";". The sender's name
// may itself hold ";": a reader takes the stake and the code from the end, so a name never
// shifts them.
#include <optional>
#include <string>

namespace quorvana {

inline constexpr const char* kInviteToPlayPrivate = "INVITE_TO_PLAY_PRIVATE";

// "INVITE_TO_PLAY_PRIVATE;" + name + ";" + message (the friends menu's message: stake;code).
std::string invitationText(const std::string& senderName, const std::string& message);

struct InvitationFields {
  int stake = 0;
  std::string room;
};
// An invitation's stake and room code, from its last two fields; nullopt for a text that is
// no invitation, has fewer than four fields, a stake that is no whole number or an empty code.
std::optional<InvitationFields> readInvitation(const std::string& text);

}  // namespace quorvana
