#include "state/CoinText.h"

namespace quorvana {

std::string coinText(std::int64_t coins) {
  const bool negative = coins < 0;
  // Unsigned, so the most negative amount has a magnitude too.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(coins) : static_cast<std::uint64_t>(coins);
  const std::string digits = std::to_string(magnitude);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

}  // namespace quorvana
