#pragma once
// A coin amount as the game shows it: thousands groups separated by one blank (1500 shows as
// "1 500", 250000 as "250 000", zero as "0"). Shop prices are shown, and reported, this way.
#include <cstdint>
#include <string>

namespace quorvana {

std::string coinText(std::int64_t coins);

}  // namespace quorvana
