#pragma once
// Enumerations shared by the whole game, stored as 32-bit integers.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvana {

enum class MyGameType : std::int32_t { TwoPlayer = 0, FourPlayer = 1, Private = 2, Tournament = 3 };

enum class MyGameMode : std::int32_t { Classic = 0, Master = 1, Quick = 2, Arrow = 3 };

// Board event codes of the match protocol.
enum class EnumGame : std::int32_t { DiceRoll = 50, PawnMove = 51, PawnRemove = 52 };

const char* toString(MyGameType type);
const char* toString(MyGameMode mode);
std::optional<MyGameMode> gameModeFromString(std::string_view name);
std::optional<MyGameType> gameTypeFromString(std::string_view name);

}  // namespace quorvana
