/*
 * Converts game types and modes to their names and back. Parsing compares against toString, so
 * each spelling exists only once.
 */
#include "state/Enums.h"

namespace quorvana {

const char* toString(MyGameType type) {
  switch (type) {
    case MyGameType::TwoPlayer: return "TwoPlayer";
    case MyGameType::FourPlayer: return "FourPlayer";
    case MyGameType::Private: return "Private";
    case MyGameType::Tournament: return "Tournament";
  }
  // Reached only by a value that matches no enumerator, such as one cast from a number.
  return "TwoPlayer";
}

const char* toString(MyGameMode mode) {
  switch (mode) {
    case MyGameMode::Classic: return "Classic";
    case MyGameMode::Master: return "Master";
    case MyGameMode::Quick: return "Quick";
    case MyGameMode::Arrow: return "Arrow";
  }
  return "Classic";
}

std::optional<MyGameMode> gameModeFromString(std::string_view name) {
  // A new mode must be added to this list too, or its name is not recognised. Matching is exact,
  // so "classic" gives nullopt.
  for (auto mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick, MyGameMode::Arrow})
    if (name == toString(mode)) return mode;
  return std::nullopt;
}

std::optional<MyGameType> gameTypeFromString(std::string_view name) {
  for (auto type : {MyGameType::TwoPlayer, MyGameType::FourPlayer, MyGameType::Private, MyGameType::Tournament})
    if (name == toString(type)) return type;
  return std::nullopt;
}

}  // namespace quorvana
