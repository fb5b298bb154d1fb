// The emoji packs, painted by code: each pack its own kind of picture (faces, hearts, stars,
// cats, fruit, weather) and each picture of a pack its own colour or expression.
#include "scenes/shared/EmojiArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace quorvana {
namespace {

// Side of a picture in pixels. The painters measure in -1..1, so their shapes scale with it and
// need no new numbers.
constexpr int kSize = 96;
constexpr float kPi = 3.14159265f;

struct Rgb {
  float r, g, b;
};

// Packs red into the lowest byte, then green, blue and a full alpha on top. The clamp keeps a
// channel above 1 from spilling into its neighbour: {1, 0.82, 0.2} gives 255, 209, 51, so
// 0xFF33D1FF.
std::uint32_t pack(Rgb c) {
  auto ch = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return ch(c.r) | ch(c.g) << 8 | ch(c.b) << 16 | 0xFFu << 24;
}

// Runs once round the colour wheel for h in 0..1, then lifts and narrows the channels to
// 0.22..0.94 so that none is black or glaring. h = 0 gives {0.94, 0.22, 0.22}, a red. Past 1 it
// does not wrap: slightly above 1 it stays that red.
Rgb hue(float h) {
  const float r = std::fabs(h * 6 - 3) - 1, g = 2 - std::fabs(h * 6 - 2), b = 2 - std::fabs(h * 6 - 4);
  auto soft = [](float v) { return std::clamp(v, 0.0f, 1.0f) * 0.72f + 0.22f; };
  return {soft(r), soft(g), soft(b)};
}

const Rgb kInk{0.12f, 0.1f, 0.1f};
const Rgb kWhite{1, 1, 1};

// A picture painted layer by layer: each layer colours the pixels (x, y in -1..1, y down) its
// test accepts.
class Canvas {
 public:
  Canvas() : pixels_(std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(kSize * kSize), 0u)) {}
  // Runs the test at each pixel's centre (column 0 is x = -0.99, column 95 is 0.99) and overwrites
  // without blending, so the order of the calls decides what lies on top. The test is used only
  // during the call, which is why painters may capture locals by reference.
  void fill(Rgb colour, const std::function<bool(float x, float y)>& inside) {
    for (int py = 0; py < kSize; ++py)
      for (int px = 0; px < kSize; ++px) {
        const float x = (static_cast<float>(px) + 0.5f) / kSize * 2 - 1, y = (static_cast<float>(py) + 0.5f) / kSize * 2 - 1;
        if (inside(x, y)) (*pixels_)[static_cast<std::size_t>(py * kSize + px)] = pack(colour);
      }
  }
  // Makes the accepted pixels transparent again.
  void cut(const std::function<bool(float x, float y)>& inside) {
    for (int py = 0; py < kSize; ++py)
      for (int px = 0; px < kSize; ++px) {
        const float x = (static_cast<float>(px) + 0.5f) / kSize * 2 - 1, y = (static_cast<float>(py) + 0.5f) / kSize * 2 - 1;
        if (inside(x, y)) (*pixels_)[static_cast<std::size_t>(py * kSize + px)] = 0u;
      }
  }
  Picture picture(const std::string& name) const {
    Picture p;
    p.name = name;
    p.width = p.height = kSize;
    // The picture shares the canvas's buffer instead of copying it, so a fill after this call
    // would change the picture too. Take it as the last step.
    p.pixels = pixels_;
    return p;
  }

 private:
  std::shared_ptr<std::vector<std::uint32_t>> pixels_;
};

auto disc(float cx, float cy, float r) {
  return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

// Even-odd test: counts the edges that a ray from the point towards +x crosses. Comparing with >
// at both ends counts a corner on the ray once and skips level edges, so the division is never by
// zero. With no corners the loop does not run and the result is false.
bool inPolygon(const std::vector<std::pair<float, float>>& p, float x, float y) {
  bool in = false;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    if ((p[i].second > y) != (p[j].second > y) &&
        x < (p[j].first - p[i].first) * (y - p[i].second) / (p[j].second - p[i].second) + p[i].first)
      in = !in;
  return in;
}

// Corners alternate between the outer and inner radius, starting straight up (-90 degrees, as y
// points down). Five points make ten corners, 36 degrees apart.
std::vector<std::pair<float, float>> star(int points, float outer, float inner, float cy = 0) {
  std::vector<std::pair<float, float>> out;
  for (int i = 0; i < points * 2; ++i) {
    const float a = -kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(points);
    const float r = i % 2 == 0 ? outer : inner;
    out.push_back({r * std::cos(a), cy + r * std::sin(a)});
  }
  return out;
}

// Eyes: 0 open, 1 closed (arcs), 2 a wink. Mouth: 0 smile, 1 grin, 2 flat, 3 frown, 4 round.
void faceFeatures(Canvas& c, int eyes, int mouth, float scale = 1.0f, float cy = 0) {
  for (int side : {-1, 1}) {
    const float ex = 0.32f * scale * static_cast<float>(side), ey = cy - 0.2f * scale;
    // In a wink the eye at positive x, the right one in the picture, is the closed one.
    const bool closed = eyes == 1 || (eyes == 2 && side == 1);
    if (closed)
      c.fill(kInk, [=](float x, float y) {
        const float dx = x - ex;
        // A parabola whose middle is highest, since y grows downwards: at scale 1 the ends, 0.13
        // out, lie 0.05 lower.
        return std::fabs(dx) < 0.13f * scale && std::fabs(y - (ey + dx * dx * 3.0f / scale - 0.02f)) < 0.035f * scale;
      });
    else
      c.fill(kInk, disc(ex, ey, 0.1f * scale));
  }
  const float my = cy + 0.3f * scale;
  switch (mouth) {
    case 0:
    case 3: {
      // Smile and frown are one curve flipped by the sign. At scale 1 a smile's middle lies 0.11
      // below my and its ends 0.05 above it.
      const float bend = mouth == 0 ? 1.0f : -1.0f;
      c.fill(kInk, [=](float x, float y) {
        const float u = x / (0.45f * scale);
        return std::fabs(u) < 1 && std::fabs(y - (my + bend * 0.16f * scale * (1 - u * u) - bend * 0.05f * scale)) < 0.05f * scale;
      });
      break;
    }
    case 1:
      // The lower part of an ellipse, cut flat just above my; its half axes are about 0.45 and
      // 0.24 times the scale. The white band must follow it to show as teeth.
      c.fill(kInk, [=](float x, float y) { return y > my - 0.06f * scale && (x * x) / (0.2f * scale * scale) + (y - my + 0.06f * scale) * (y - my + 0.06f * scale) / (0.06f * scale * scale) <= 1; });
      c.fill(kWhite, [=](float x, float y) { return y > my - 0.05f * scale && y < my + 0.02f * scale && std::fabs(x) < 0.3f * scale; });
      break;
    case 2: c.fill(kInk, [=](float x, float y) { return std::fabs(x) < 0.3f * scale && std::fabs(y - my) < 0.045f * scale; }); break;
    default: c.fill(kInk, disc(0, my, 0.12f * scale)); break;
  }
}

Picture faces(int k, const std::string& name) {
  Canvas c;
  const Rgb skin = k % 2 == 0 ? Rgb{1.0f, 0.82f, 0.2f} : Rgb{1.0f, 0.7f, 0.25f};
  c.fill(skin, disc(0, 0, 0.9f));
  // Splitting k this way gives twelve different pairs for k 0 to 11: k = 7 has closed eyes (1) and
  // a flat mouth (2). Mouth 4 would need k = 12 or more, which paintEmojiPacks does not pass.
  faceFeatures(c, k % 3, (k / 3) % 5);
  if (k == 11) c.fill({0.3f, 0.55f, 1.0f}, disc(0.55f, -0.05f, 0.12f));  // a tear
  return c.picture(name);
}

Picture hearts(int k, const std::string& name) {
  Canvas c;
  const float s = k % 3 == 2 ? 0.7f : 0.88f;
  // Subtracting the floor wraps the hue into 0..1: k = 0 gives 0.97 and k = 1 gives 0.053 rather
  // than 1.053.
  c.fill(hue(0.97f + static_cast<float>(k) / 12.0f - std::floor(0.97f + static_cast<float>(k) / 12.0f)), [s](float x, float y) {
    const float u = x / s, v = -(y + 0.1f) / s;
    const float a = u * u + v * v - 0.6f;
    // The implicit heart curve, negative inside. v is the flipped y, so the point of the heart
    // faces down.
    return a * a * a - u * u * v * v * v * 0.9f <= 0;
  });
  c.fill(kWhite, disc(-0.32f * s, -0.3f * s, 0.1f * s));
  if (k % 4 == 3) c.fill(kWhite, [](float x, float y) { return std::fabs(x + y * 0.3f) < 0.04f && std::fabs(y) < 0.45f; });  // a crack
  return c.picture(name);
}

Picture stars(int k, const std::string& name) {
  Canvas c;
  // 5, 6 or 7 points in turn, while the inner radius alternates with even and odd k, so neighbours
  // differ in both.
  const int points = 5 + k % 3;
  const auto shape = star(points, 0.92f, k % 2 == 0 ? 0.42f : 0.55f, 0.05f);
  c.fill(hue(0.1f + static_cast<float>(k) * 0.083f), [&](float x, float y) { return inPolygon(shape, x, y); });
  if (k % 4 == 0) faceFeatures(c, 0, 0, 0.45f, 0.05f);
  else c.fill(kWhite, disc(-0.15f, -0.18f, 0.09f));
  return c.picture(name);
}

Picture cats(int k, const std::string& name) {
  Canvas c;
  const Rgb fur = hue(static_cast<float>(k) / 12.0f);
  // Multiplying x by the side mirrors the ear. The head is painted next in the same colour, so the
  // ears join it without a seam.
  for (int side : {-1, 1}) {
    const float sx = static_cast<float>(side);
    const std::vector<std::pair<float, float>> ear{{sx * 0.25f, -0.55f}, {sx * 0.85f, -0.95f}, {sx * 0.8f, -0.2f}};
    c.fill(fur, [&](float x, float y) { return inPolygon(ear, x, y); });
  }
  c.fill(fur, disc(0, 0.1f, 0.78f));
  faceFeatures(c, k % 3, (k / 3) % 5, 0.8f, 0.15f);
  // Has to follow the face: a frown's middle rises to y = 0.30, where this disc (0.21 to 0.35)
  // covers it.
  c.fill({1.0f, 0.55f, 0.65f}, disc(0, 0.28f, 0.07f));  // the nose
  for (int side : {-1, 1})  // whiskers
    c.fill(kInk, [side](float x, float y) { return side * x > 0.45f && side * x < 0.9f && std::fabs(y - 0.35f - (side * x - 0.45f) * 0.2f) < 0.025f; });
  return c.picture(name);
}

Picture fruit(int k, const std::string& name) {
  Canvas c;
  static const Rgb kinds[] = {{0.9f, 0.15f, 0.15f}, {1.0f, 0.6f, 0.1f}, {0.55f, 0.8f, 0.2f}, {0.55f, 0.2f, 0.6f},
                              {1.0f, 0.85f, 0.2f}, {0.95f, 0.4f, 0.5f}};
  const Rgb body = kinds[k % 6];
  c.fill(body, disc(0, 0.12f, 0.78f));
  // The second six reuse the six colours and add a wavy stripe. The last condition keeps the
  // stripe within radius 0.775 of the body's centre, just inside the body's 0.78.
  if (k >= 6) c.fill({0.95f, 0.95f, 0.9f}, [](float x, float y) { return std::fabs(y - 0.12f - 0.25f * std::sin(x * 4)) < 0.09f && x * x + (y - 0.12f) * (y - 0.12f) < 0.6f; });
  c.fill({0.45f, 0.3f, 0.15f}, [](float x, float y) { return std::fabs(x) < 0.05f && y > -0.9f && y < -0.55f; });  // the stalk
  c.fill({0.2f, 0.65f, 0.25f}, [](float x, float y) {
    const float u = (x - 0.25f) / 0.28f, v = (y + 0.72f) / 0.12f;
    return u * u + v * v <= 1;
  });
  c.fill(kWhite, disc(-0.35f, -0.1f, 0.1f));
  return c.picture(name);
}

Picture weather(int k, const std::string& name) {
  Canvas c;
  // k 6 to 11 repeat the six kinds of weather in night colours, with the sun turned into a moon.
  const bool night = k >= 6;
  const Rgb sky = night ? Rgb{0.55f, 0.6f, 0.95f} : Rgb{1.0f, 0.8f, 0.15f};
  switch (k % 6) {
    case 0:  // sun (or moon)
      if (night) {
        c.fill(sky, disc(0, 0, 0.75f));
        // Cutting a shifted disc out of the full one leaves a crescent. It clears pixels to
        // transparent, so it must come after the fill.
        c.cut(disc(0.35f, -0.25f, 0.6f));
      } else {
        // The absolute sine of six times the angle peaks twelve times round the circle, giving
        // twelve rays; the disc painted next covers their meeting point.
        c.fill(sky, [](float x, float y) { return std::fabs(std::sin(std::atan2(y, x) * 6)) > 0.6f && x * x + y * y < 0.85f; });
        c.fill(sky, disc(0, 0, 0.5f));
      }
      break;
    case 1:  // cloud
      for (auto [cx, cy, r] : {std::tuple{-0.4f, 0.15f, 0.38f}, std::tuple{0.05f, -0.1f, 0.5f}, std::tuple{0.45f, 0.2f, 0.35f}})
        c.fill(night ? Rgb{0.6f, 0.62f, 0.7f} : Rgb{0.9f, 0.93f, 0.98f}, disc(cx, cy, r));
      break;
    case 2:  // rain (the drops' centres captured as named copies: not every compiler captures bindings)
      for (auto [cx, cy] : {std::pair{-0.4f, -0.2f}, std::pair{0.2f, -0.45f}, std::pair{0.35f, 0.35f}, std::pair{-0.2f, 0.5f}})
        c.fill({0.25f, 0.5f, 1.0f}, [cx = cx, cy = cy](float x, float y) {
          const float u = x - cx, v = y - cy;
          // A disc of radius 0.2 with a tip above it: the half width shrinks from 0.2 at the
          // disc's centre to 0 at 0.4 above.
          return u * u + v * v < 0.04f || (v < 0 && v > -0.4f && std::fabs(u) < (0.4f + v) * 0.5f);
        });
      break;
    case 3: {  // lightning
      const std::vector<std::pair<float, float>> bolt{{0.1f, -0.9f}, {-0.45f, 0.1f}, {0.0f, 0.1f}, {-0.2f, 0.9f}, {0.5f, -0.2f}, {0.05f, -0.2f}, {0.35f, -0.9f}};
      c.fill(night ? Rgb{0.85f, 0.8f, 1.0f} : Rgb{1.0f, 0.85f, 0.1f}, [&](float x, float y) { return inPolygon(bolt, x, y); });
      break;
    }
    case 4:  // snowflake
      c.fill(night ? Rgb{0.7f, 0.85f, 1.0f} : Rgb{0.4f, 0.75f, 1.0f}, [](float x, float y) {
        const float r = std::sqrt(x * x + y * y), a = std::atan2(y, x);
        // Roughly the distance to the nearest of six arms, because the sine of 3a is zero every 60
        // degrees. Between radius 0.45 and 0.6 the arms are wider, which makes the barbs.
        const float off = std::fabs(std::sin(a * 3)) * r;
        return r < 0.85f && (off < 0.07f || (r > 0.45f && r < 0.6f && off < 0.2f));
      });
      break;
    default:  // rainbow
      for (int band = 0; band < 4; ++band) {
        const Rgb colour = hue(static_cast<float>(band) / (night ? 6.0f : 4.0f));
        // Each band is 0.14 wide and starts where the one before ends: 0.9, 0.76, 0.62, 0.48. Only
        // the half above y = 0.35 is painted, so the rings become arches.
        const float outer = 0.9f - 0.14f * static_cast<float>(band);
        c.fill(colour, [=](float x, float y) {
          const float r = std::sqrt(x * x + (y - 0.35f) * (y - 0.35f));
          return y < 0.35f && r < outer && r > outer - 0.14f;
        });
      }
      break;
  }
  return c.picture(name);
}

}  // namespace

// The remainders repeat kinds and pictures, but the name keeps the real numbers and stays unique:
// pack 7, picture 13 is hearts(1) named "emoji-7-13". A count of zero or less gives an empty list.
std::vector<Picture> paintEmojiPacks(int perPack, int packs) {
  using Painter = Picture (*)(int, const std::string&);
  // The position here is the pack number, so reordering the table changes what an existing pack
  // shows.
  static const Painter kPacks[] = {faces, hearts, stars, cats, fruit, weather};
  std::vector<Picture> out;
  for (int p = 0; p < packs; ++p)
    for (int k = 0; k < perPack; ++k)
      out.push_back(kPacks[p % 6](k % 12, "emoji-" + std::to_string(p) + "-" + std::to_string(k)));
  return out;
}

}  // namespace quorvana
