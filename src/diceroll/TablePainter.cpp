#include "diceroll/TablePainter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvana::diceroll {
namespace {

const V3 kToLamp = normalized(V3{-0.45f, 1.0f, 0.35f});

float smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Lamp light on a surface of colour `base`: ambient, diffuse (darkened by `shadow`, 1 = lit)
// and a highlight of `gloss` strength and `sharpness`.
Rgb lit(Rgb base, const Fragment& f, float shadow, float gloss, float sharpness) {
  const float diffuse = std::max(0.0f, dot(f.normal, kToLamp)) * shadow;
  Rgb c = base * (0.42f + 0.62f * diffuse);
  if (gloss > 0.0f && shadow > 0.5f) {
    const V3 halfway = normalized(kToLamp + f.toEye);
    const float s = gloss * std::pow(std::max(0.0f, dot(f.normal, halfway)), sharpness);
    c = c + Rgb{s, s, s};
  }
  return c;
}

// A fixed pseudo-random number in [0, 1) for an integer cell (the felt's grain).
float grain(int x, int z) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(z) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65536.0f;
}

// How far the ray from `from` towards the lamp runs inside the die at `pose` (0: it misses).
// Rays that only graze a corner or an edge run a short way, which softens the shadow's rim.
float pathThrough(V3 from, const Pose& pose, float half) {
  const Quat back{pose.rotation.w, -pose.rotation.x, -pose.rotation.y, -pose.rotation.z};
  const V3 o = rotate(back, from - pose.position), d = rotate(back, kToLamp);
  float enter = 0.0f, leave = 1e9f;
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  for (int axis = 0; axis < 3; ++axis) {
    if (std::fabs(ds[axis]) < 1e-6f) {
      if (std::fabs(os[axis]) > half) return 0.0f;
      continue;
    }
    float t0 = (-half - os[axis]) / ds[axis], t1 = (half - os[axis]) / ds[axis];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter > leave) return 0.0f;
  }
  return leave - enter;
}

class FeltSurface : public Surface {
 public:
  FeltSurface(const DiceTableSpec& table, const std::vector<Pose>& dice) : table_(table), dice_(dice) {}
  Rgb shade(const Fragment& f) const override {
    const float g = grain(static_cast<int>(std::floor(f.position.x * 9.0f)), static_cast<int>(std::floor(f.position.z * 9.0f)));
    Rgb base = Rgb{0.07f, 0.40f, 0.23f} * (0.94f + 0.08f * g);
    // The rim keeps some of the lamp's light off the felt next to it.
    const float toRim = std::min(table_.halfWidth - std::fabs(f.position.x), table_.halfDepth - std::fabs(f.position.z));
    base = base * (0.72f + 0.28f * smoothstep(0.0f, 2.2f, toRim));
    float shadow = 1.0f;
    for (const Pose& die : dice_) {
      shadow = std::min(shadow, 1.0f - 0.65f * smoothstep(0.0f, 0.6f * table_.dieHalf, pathThrough(f.position, die, table_.dieHalf)));
      // A soft dark patch right under a die that lies on (or near) the felt.
      const float dx = f.position.x - die.position.x, dz = f.position.z - die.position.z;
      const float nearness = std::clamp(1.6f - die.position.y / (3.0f * table_.dieHalf), 0.0f, 1.0f);
      base = base * (1.0f - 0.45f * nearness * std::exp(-(dx * dx + dz * dz) / (2.4f * table_.dieHalf * table_.dieHalf)));
    }
    return lit(base, f, shadow, 0.0f, 1.0f);
  }

 private:
  const DiceTableSpec& table_;
  const std::vector<Pose>& dice_;
};

class WoodSurface : public Surface {
 public:
  explicit WoodSurface(float tone) : tone_(tone) {}
  Rgb shade(const Fragment& f) const override {
    const V3 p = f.position;
    const float rings = 0.5f + 0.5f * std::sin((p.x + p.z) * 2.3f + std::sin(p.y * 4.0f + p.x * 0.6f - p.z * 0.4f) * 2.2f);
    const Rgb base = mix(Rgb{0.36f, 0.18f, 0.08f}, Rgb{0.52f, 0.29f, 0.13f}, rings) * tone_;
    return lit(base, f, 1.0f, 0.18f, 24.0f);
  }

 private:
  float tone_;
};

// Pip centres of each face on the face's unit square.
const std::array<std::vector<std::array<float, 2>>, 7> kPips{{
    {},
    {{0.5f, 0.5f}},
    {{0.27f, 0.27f}, {0.73f, 0.73f}},
    {{0.25f, 0.25f}, {0.5f, 0.5f}, {0.75f, 0.75f}},
    {{0.27f, 0.27f}, {0.73f, 0.27f}, {0.27f, 0.73f}, {0.73f, 0.73f}},
    {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.5f, 0.5f}, {0.25f, 0.75f}, {0.75f, 0.75f}},
    {{0.27f, 0.24f}, {0.73f, 0.24f}, {0.27f, 0.5f}, {0.73f, 0.5f}, {0.27f, 0.76f}, {0.73f, 0.76f}},
}};

class DieFaceSurface : public Surface {
 public:
  explicit DieFaceSurface(int value) : value_(value) {}
  Rgb shade(const Fragment& f) const override {
    const Rgb ivory{0.95f, 0.93f, 0.86f};
    const Rgb pip = value_ == 1 ? Rgb{0.70f, 0.06f, 0.08f} : Rgb{0.08f, 0.08f, 0.10f};
    const float radius = value_ == 1 ? 0.15f : 0.095f;
    float ink = 0.0f;
    for (const auto& centre : kPips[static_cast<std::size_t>(value_)]) {
      const float d = std::hypot(f.u - centre[0], f.v - centre[1]);
      ink = std::max(ink, 1.0f - smoothstep(radius - 0.02f, radius + 0.01f, d));
    }
    // The edges are rounded: within `round` of a border the surface turns towards the
    // neighbouring face, up to 45 degrees at the border itself.
    constexpr float round = 0.12f;
    Fragment bent = f;
    const float tu = f.u < round ? -(round - f.u) / round : f.u > 1.0f - round ? (f.u - 1.0f + round) / round : 0.0f;
    const float tv = f.v < round ? -(round - f.v) / round : f.v > 1.0f - round ? (f.v - 1.0f + round) / round : 0.0f;
    bent.normal = normalized(f.normal + f.alongU * tu + f.alongV * tv);
    const Rgb base = mix(ivory, pip, ink) * (0.85f + 0.15f * smoothstep(0.0f, round, std::min({f.u, 1.0f - f.u, f.v, 1.0f - f.v})));
    return lit(base, bent, 1.0f, 0.32f * (1.0f - ink), 36.0f);
  }

 private:
  int value_;
};

// The six faces of a box: outward normal and two edge directions with cross(t1, t2) = normal.
struct BoxFace {
  V3 normal, t1, t2;
};
BoxFace boxFace(V3 normal) {
  const V3 t1 = std::fabs(normal.y) > 0.5f ? V3{1, 0, 0} : V3{0, 1, 0};
  return {normal, t1, cross(normal, t1)};
}
V3 scaled(V3 a, V3 half) { return {a.x * half.x, a.y * half.y, a.z * half.z}; }

// Draws the faces of a box given by its pose and half extents, each with its surface.
template <class SurfaceFor>
void box(Raster& raster, const Pose& pose, V3 half, SurfaceFor surfaceFor) {
  for (int value = 1; value <= 6; ++value) {
    const BoxFace face = boxFace(faceNormal(value));
    const Surface* surface = surfaceFor(value);
    if (!surface) continue;
    auto corner = [&](float s1, float s2, float u, float v) {
      return Vertex{pose.toWorld(scaled(face.normal + face.t1 * s1 + face.t2 * s2, half)), u, v};
    };
    raster.quad(corner(-1, -1, 0, 0), corner(1, -1, 1, 0), corner(1, 1, 1, 1), corner(-1, 1, 0, 1), *surface);
  }
}

}  // namespace

TablePainter::TablePainter(DiceTableSpec table, int width, int height, int supersample)
    : table_(table),
      width_(width),
      height_(height),
      supersample_(std::max(1, supersample)),
      raster_(width * supersample_, height * supersample_) {
  raster_.setCamera(camera());
}

Camera TablePainter::camera() { return Camera{{0.0f, 25.0f, 20.0f}, {0.0f, 0.0f, 1.0f}, 0.78f}; }

TablePicture TablePainter::paint(const std::vector<Pose>& dice) {
  if (!haveBare_) {
    raster_.clear(Rgb{0.06f, 0.06f, 0.09f}, Rgb{0.06f, 0.06f, 0.09f});  // the screen's own background
    drawTable();
    bare_ = raster_.keep();
    haveBare_ = true;
  } else {
    raster_.restore(bare_);
  }
  for (const Pose& die : dice) drawFeltUnder(die, dice);
  for (const Pose& die : dice) drawDie(die);
  return TablePicture{width_, height_, raster_.pixels(supersample_)};
}

void TablePainter::drawFeltUnder(const Pose& die, const std::vector<Pose>& dice) {
  const float h = table_.dieHalf;
  const V3 c = die.position;
  // The shadow falls away from the lamp by the die's height; the dark patch (see FeltSurface)
  // fades out within about three half-edges of the point under the die.
  const float sx = c.x - c.y * kToLamp.x / kToLamp.y, sz = c.z - c.y * kToLamp.z / kToLamp.y;
  const float reach = 1.8f * h, patch = 3.2f * h;
  float x0 = std::min(sx - reach, c.x - patch), x1 = std::max(sx + reach, c.x + patch);
  float z0 = std::min(sz - reach, c.z - patch), z1 = std::max(sz + reach, c.z + patch);
  x0 = std::max(x0, -table_.halfWidth);
  x1 = std::min(x1, table_.halfWidth);
  z0 = std::max(z0, -table_.halfDepth);
  z1 = std::min(z1, table_.halfDepth);
  if (x0 >= x1 || z0 >= z1) return;
  const FeltSurface felt(table_, dice);
  const float lift = 1e-3f;  // just over the bare felt, so it wins the depth test there only
  raster_.quad(Vertex{{x0, lift, z1}}, Vertex{{x1, lift, z1}}, Vertex{{x1, lift, z0}}, Vertex{{x0, lift, z0}}, felt);
}

void TablePainter::drawTable() {
  const float w = table_.halfWidth, d = table_.halfDepth, t = table_.rimThickness, h = table_.rimHeight;
  const std::vector<Pose> noDice;
  const FeltSurface felt(table_, noDice);
  const WoodSurface rim(1.0f), body(0.7f);
  const Vertex corners[4] = {{{-w, 0, d}, 0, 0}, {{w, 0, d}, 1, 0}, {{w, 0, -d}, 1, 1}, {{-w, 0, -d}, 0, 1}};
  raster_.quad(corners[0], corners[1], corners[2], corners[3], felt);
  auto woodOnly = [&](const Surface& s) { return [&s](int) { return &s; }; };
  // The rim, as four walls, and the table's body under it.
  box(raster_, Pose{{-w - t / 2, h / 2, 0}, {}}, {t / 2, h / 2, d + t}, woodOnly(rim));
  box(raster_, Pose{{w + t / 2, h / 2, 0}, {}}, {t / 2, h / 2, d + t}, woodOnly(rim));
  box(raster_, Pose{{0, h / 2, -d - t / 2}, {}}, {w, h / 2, t / 2}, woodOnly(rim));
  box(raster_, Pose{{0, h / 2, d + t / 2}, {}}, {w, h / 2, t / 2}, woodOnly(rim));
  box(raster_, Pose{{0, -1.5f, 0}, {}}, {w + t, 1.5f, d + t}, [&](int face) -> const Surface* {
    return face == 1 ? nullptr : &body;  // its top is under the felt and the rim
  });
}

void TablePainter::drawDie(const Pose& pose) {
  static const std::array<DieFaceSurface, 6> faces{DieFaceSurface(1), DieFaceSurface(2), DieFaceSurface(3),
                                                   DieFaceSurface(4), DieFaceSurface(5), DieFaceSurface(6)};
  const float h = table_.dieHalf;
  box(raster_, pose, {h, h, h}, [](int value) { return &faces[static_cast<std::size_t>(value - 1)]; });
}

}  // namespace quorvana::diceroll
