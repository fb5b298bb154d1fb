#include "scenes/shared/SharedPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/World.h"
#include "scenes/shared/EmojiArt.h"
#include "state/StaticGameVariablesController.h"

namespace quorvana {
namespace {

constexpr int kSize = 96;

struct Rgb {
  float r, g, b;
};

// Red goes in the lowest byte and alpha in the highest, with channels clamped to 0..1 first: {1,
// 0.5, 0} becomes 0xFF0080FF.
std::uint32_t pack(Rgb c, float alpha = 1.0f) {
  auto ch = [](float v) { return static_cast<std::uint32_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
  return ch(c.r) | ch(c.g) << 8 | ch(c.b) << 16 | ch(alpha) << 24;
}

Rgb hue(float h) {
  // A bright colour around the wheel (h in 0..1).
  const float r = std::fabs(h * 6 - 3) - 1, g = 2 - std::fabs(h * 6 - 2), b = 2 - std::fabs(h * 6 - 4);
  // Channels end up between 0.2 and 0.95, so h = 0 gives the red {0.95, 0.2, 0.2}. An h above 1
  // does not wrap round but stays at that red.
  auto clamp = [](float v) { return std::fmin(std::fmax(v, 0.0f), 1.0f) * 0.75f + 0.2f; };
  return {clamp(r), clamp(g), clamp(b)};
}

// A round face: `skin` disc on a transparent square, two eyes, and a mouth whose curve is
// `smile` (-1 frown ... 1 grin); `background` fills the square behind the face when set.
Picture face(const std::string& name, Rgb skin, float smile, bool background, Rgb back) {
  auto pixels = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(kSize * kSize), 0u);
  const float c = kSize / 2.0f, radius = kSize * (background ? 0.36f : 0.46f);
  const Rgb ink{0.12f, 0.1f, 0.1f};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Adding 0.5 measures from the pixel's centre. dy grows with the row, so the eyes lie at
      // negative dy and the mouth at positive dy.
      const float dx = static_cast<float>(x) + 0.5f - c, dy = static_cast<float>(y) + 0.5f - c;
      std::uint32_t& p = (*pixels)[static_cast<std::size_t>(y * kSize + x)];
      if (background) p = pack(back);
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d > radius) continue;
      p = pack(skin);
      // Taking |dx| mirrors one eye to both sides.
      const float ex = std::fabs(dx) - radius * 0.38f, ey = dy + radius * 0.25f;
      if (ex * ex + ey * ey < radius * radius * 0.018f) p = pack(ink);
      // The mouth: a band along a parabola below the centre.
      const float mx = dx / (radius * 0.55f);
      if (std::fabs(mx) < 1.0f) {
        // With smile 1 the middle of the mouth is at 0.53 of the radius and its corners at 0.35, a
        // grin; with -1 the middle rises to 0.17, a frown.
        const float curve = radius * 0.35f + smile * radius * 0.18f * (1 - mx * mx);
        if (std::fabs(dy - curve) < radius * 0.06f) p = pack(ink);
      }
    }
  Picture picture;
  picture.name = name;
  picture.width = picture.height = kSize;
  picture.pixels = std::move(pixels);
  return picture;
}

}  // namespace

std::vector<Picture> builtInAvatars(int count) {
  std::vector<Picture> out;
  for (int i = 0; i < count; ++i) {
    const float h = static_cast<float>(i) / static_cast<float>(std::max(count, 1));
    out.push_back(face("avatar-" + std::to_string(i), {0.98f, 0.85f, 0.7f}, i % 3 == 2 ? 0.2f : 1.0f, true, hue(h)));
  }
  return out;
}

std::vector<Picture> builtInEmoji(int perPack, int packs) { return paintEmojiPacks(perPack, packs); }

void ensureSharedPictures(World& world) {
  if (StaticGameVariablesController::find(world)) return;
  GameObject& holder = world.createObject(StaticGameVariablesController::kObjectName);
  auto& shared = holder.AddComponent<StaticGameVariablesController>();
  // Painted once per process: the pictures are read-only and shared by every world.
  static const std::vector<Picture> avatars = builtInAvatars(12);
  shared.avatars = avatars;
  // A static is filled only once, so it can serve only this fixed 12 by 6 set; other sizes are
  // painted afresh for each world.
  if (shared.emojiPerPack == 12 && shared.packsCount == 6) {
    static const std::vector<Picture> emoji = builtInEmoji(12, 6);
    shared.emoji = emoji;
  } else {
    shared.emoji = builtInEmoji(shared.emojiPerPack, shared.packsCount);
  }
}

}  // namespace quorvana
