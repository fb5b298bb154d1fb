#pragma once
// The texts friends send each other: the private-room invitation (a chat private message) and
// the in-match friend request (the AddFriend room event). Fields are joined by ";", and a
// player's name may itself hold ";": readers take the fields whose place is fixed from the
// ends, so a name never shifts them.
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

// requester's room name + ";" + his display name + ";" + the requested player's account id.
std::string friendRequestText(const std::string& requester, const std::string& name, const std::string& requested);

struct FriendRequestFields {
  std::string requester;  // the first field
  std::string name;       // every field between the first and the last
  std::string requested;  // the last field
};
std::optional<FriendRequestFields> readFriendRequest(const std::string& text);

}  // namespace quorvana
