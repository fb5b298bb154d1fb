#pragma once
// Match and lobby event codes of the room service (sent as one byte).
#include <cstdint>

namespace quorvana {

enum class NetEventCode : std::int32_t {
  BeginPrivateGame = 171,
  NextPlayerTurn = 172,
  StartWithBots = 173,
  StartGame = 174,
  SendChatMessage = 175,
  SendChatEmojiMessage = 176,
  AddFriend = 177,
  FinishedGame = 178,
  ReadyToPlay = 179,
};

// The figures a refereed server booked, sent by the server itself (actor 0): "stake;coins",
// "prize;coins" and "account;reason" (the match goes on without stakes).
constexpr int kStakeBookedEventCode = 65;
constexpr int kPrizeBookedEventCode = 66;
constexpr int kStakeRefusedEventCode = 67;
constexpr int kServerActor = 0;

// Held seats and the away policy (docs/protocol.md, "Away policy", "Drops and rejoins"), all
// from the server but TakeBack: a seat's state "seat;here|away|computer;seconds", an AUTO turn
// "seat;count", its player acts again (the player index), the match for a device that came back
// (a JSON object as text).
constexpr int kSeatStateEventCode = 68;
constexpr int kAutoTurnEventCode = 69;
constexpr int kTakeBackEventCode = 70;
constexpr int kResumeEventCode = 71;

// Codes raised without a name and handled by nobody.
constexpr int kFriendButtonEventCode = 192;
constexpr int kGameInitEventCode = 198;
constexpr int kVersusPresentationEventCode = 199;

constexpr int code(NetEventCode c) { return static_cast<int>(c); }

}  // namespace quorvana
