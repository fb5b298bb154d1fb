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

// A refereed match's conversation with the server (docs/protocol.md, "Refereed matches"):
// a device asks to roll (the player index, no value); the server sends every roll and Arrow
// bonus ("value;player;n" as DiceRoll 50 and ArrowBonus 61), a refusal to its sender only
// ("code;Reason;text"), its position to a device whose state hash differed, and at the end
// the seed with the client seeds ("seed;seed,seed,...").
constexpr int kRollRequestEventCode = 60;
constexpr int kArrowBonusEventCode = 61;
constexpr int kRefusedEventCode = 62;
constexpr int kStateSyncEventCode = 63;
constexpr int kDiceSeedEventCode = 64;

// The figures a refereed server booked, sent by the server itself (actor 0): "stake;coins",
// "prize;coins" and "account;reason" (the match goes on without stakes).
constexpr int kStakeBookedEventCode = 65;
constexpr int kPrizeBookedEventCode = 66;
constexpr int kStakeRefusedEventCode = 67;
constexpr int kServerActor = 0;

// Codes raised without a name and handled by nobody.
constexpr int kFriendButtonEventCode = 192;
constexpr int kGameInitEventCode = 198;
constexpr int kVersusPresentationEventCode = 199;

constexpr int code(NetEventCode c) { return static_cast<int>(c); }

}  // namespace quorvana
