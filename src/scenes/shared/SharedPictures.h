#pragma once
// The built-in avatar and emoji pictures, painted by code (the game ships no art files).
#include <vector>

#include "platform/core/Picture.h"

namespace quorvana {

class World;

// `count` avatar faces, each a different colour and expression; pixels 96 × 96.
std::vector<Picture> builtInAvatars(int count = 12);
// `packs` × `perPack` emoji pictures, a kind per pack (see EmojiArt.h); pack 0 is the free one.
std::vector<Picture> builtInEmoji(int perPack = 12, int packs = 6);

// Creates the world's "StaticGameVariablesContainer" with these pictures unless it exists
// (it is kept across scene loads, so the first scene that needs it makes it).
void ensureSharedPictures(World& world);

}  // namespace quorvana
