/*
 * Writes and reads the shared moves text, dice first and delays second. Writing draws all dice
 * before the first delay, so the order of draws is fixed for a given Random. Reading is strict:
 * the first bad piece rejects the whole text, and no partly filled result gets out.
 */
#include "online/BotMoves.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "match/MatchEventText.h"
#include "platform/core/Random.h"

namespace quorvana {
namespace {

constexpr std::size_t kMaxEntries = 1000;
constexpr float kMaxDelay = 60.0f;

template <class T>
bool parseWhole(std::string_view piece, T& value) {
  if (piece.empty()) return false;
  const char* end = piece.data() + piece.size();
  // from_chars skips no leading space or plus sign and stops at the first foreign character, so
  // "3x" fails on ptr != end.
  auto [ptr, ec] = std::from_chars(piece.data(), end, value);
  return ec == std::errc{} && ptr == end;
}

}  // namespace

std::string formatDelay(float seconds) {
  char buffer[32];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::general, 7);
  if (ec != std::errc{}) return "0";
  return std::string(buffer, ptr);
}

std::string generateBotMovesText(Random& random, float playerTime) {
  // A playerTime of 20 gives 2 to 2.5 seconds; below 15 the 1.5 floor sets the lower bound.
  const float low = std::max(playerTime / 10.0f, 1.5f);
  const float high = playerTime * 0.125f;
  std::string text;
  // Per entry: a die and its separator take 2 characters, a delay such as "2.318274" and its
  // separator 9.
  text.reserve(kBotMovesCount * 11);
  for (int i = 0; i < kBotMovesCount; ++i) {
    if (i > 0) text += ',';
    text += static_cast<char>('0' + random.between(1, 6));
  }
  text += ';';
  for (int i = 0; i < kBotMovesCount; ++i) {
    if (i > 0) text += ',';
    text += formatDelay(random.range(low, high));
  }
  return text;
}

std::optional<BotMoves> parseBotMoves(std::string_view text) {
  const auto halves = splitEventText(text);
  if (halves.size() != 2) return std::nullopt;
  const auto dice = splitEventText(halves[0], ',');
  const auto delays = splitEventText(halves[1], ',');
  if (dice.size() > kMaxEntries || delays.size() > kMaxEntries) return std::nullopt;
  BotMoves moves;
  for (std::string_view piece : dice) {
    int value = 0;
    if (!parseWhole(piece, value) || value < 1 || value > 6) return std::nullopt;
    moves.dice.push_back(value);
  }
  for (std::string_view piece : delays) {
    float value = 0.0f;
    // from_chars also reads "inf" and "nan", and a NaN would pass both range comparisons, hence
    // the isfinite test.
    if (!parseWhole(piece, value) || !std::isfinite(value) || value < 0.0f || value > kMaxDelay) return std::nullopt;
    moves.delays.push_back(value);
  }
  return moves;
}

}  // namespace quorvana
