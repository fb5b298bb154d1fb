/*
 * Turns a stored avatar text into a picture, falling back to index 0.
 */
#include "state/Avatars.h"

#include <charconv>

#include "platform/core/World.h"
#include "state/StaticGameVariablesController.h"

namespace quorvana {

int avatarIndexFor(std::string_view stored, std::size_t count) {
  int index = 0;
  const char* end = stored.data() + stored.size();
  auto [ptr, ec] = std::from_chars(stored.data(), end, index);
  // Requiring ptr == end rejects trailing characters: "3x" gives 0, as do "-1" and a number too
  // large for int.
  if (stored.empty() || ec != std::errc{} || ptr != end || index < 0 || static_cast<std::size_t>(index) >= count) return 0;
  return index;
}

Picture avatarFor(std::string_view stored, const std::vector<Picture>& avatars) {
  // Checked first, because avatarIndexFor returns 0 even for an empty table.
  if (avatars.empty()) return {};
  return avatars[static_cast<std::size_t>(avatarIndexFor(stored, avatars.size()))];
}

Picture builtInAvatar(std::string_view stored) {
  auto* variables = StaticGameVariablesController::find(World::current());
  return variables ? avatarFor(stored, variables->avatars) : Picture{};
}

}  // namespace quorvana
