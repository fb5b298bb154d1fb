#pragma once
// The emoji packs' pictures, painted by code: pack 0 faces, then hearts, stars, cats, fruit and
// weather, each picture of a pack different; pixels 96 × 96.
#include <vector>

#include "platform/core/Picture.h"

namespace quorvana {

// `packs` × `perPack` pictures, pack after pack (a pack past the sixth repeats the kinds).
std::vector<Picture> paintEmojiPacks(int perPack, int packs);

}  // namespace quorvana
