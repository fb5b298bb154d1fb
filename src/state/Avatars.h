#pragma once
// The one lookup from a stored "AvatarIndex" text to a built-in avatar picture. The text comes
// from any client's record, so anything that is not a decimal index inside the table (and not
// "fb", which callers handle first) gives built-in avatar 0; the stored text is never changed.
#include <string_view>
#include <vector>

#include "platform/core/Picture.h"

namespace quorvana {

// Index into a table of `count` avatars for `stored`; 0 for anything out of range or malformed.
int avatarIndexFor(std::string_view stored, std::size_t count);
// The picture for `stored` from `avatars`; an empty picture when the table is empty.
Picture avatarFor(std::string_view stored, const std::vector<Picture>& avatars);
// The picture from the scene's "StaticGameVariablesContainer" of the running world.
Picture builtInAvatar(std::string_view stored);

}  // namespace quorvana
