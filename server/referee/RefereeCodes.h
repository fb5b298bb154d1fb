#pragma once
// The event codes the referee reads and writes (docs/protocol.md, "Refereed matches"). Codes
// 50-52 and 171-179 are the game's own; 60-64 are the referee's conversation with devices.
namespace quorvana::server::referee {

inline constexpr int kDiceRoll = 50;        // server -> all: "value;player;n"
inline constexpr int kPawnMove = 51;        // device -> others: "pawn;player;value"
inline constexpr int kRollRequest = 60;     // device -> server: player index (an integer), no value
inline constexpr int kArrowBonus = 61;      // server -> all: "value;player;n"
inline constexpr int kRefused = 62;         // server -> sender: "code;reason"
inline constexpr int kStateSync = 63;       // server -> one device: the referee's state (rules/PositionText.h)
inline constexpr int kDiceSeed = 64;        // server -> all at the end: "seed;clientSeed,clientSeed,..."
inline constexpr int kBeginPrivateGame = 171;
inline constexpr int kNextPlayerTurn = 172;  // device: "player;hash" (16 hex digits); relayed as the integer player
inline constexpr int kStartWithBots = 173;
inline constexpr int kStartGame = 174;
inline constexpr int kReadyToPlay = 179;     // device: its client seed (32 hex digits); relayed as the integer 0

// The room properties the referee sets when a match starts.
inline constexpr const char* kCommitmentKey = "dc";  // SHA-256 commitment of the match seed, hex
inline constexpr const char* kMatchIdKey = "mi";     // the match's id within the room

// The actor number the referee's own events carry (no member has it).
inline constexpr int kRefereeActor = 0;

}  // namespace quorvana::server::referee
