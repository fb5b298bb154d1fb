/*
 * Draws triangles into a colour buffer and an inverse-depth buffer, then averages the colours down
 * to packed pixels. setCamera derives the view axes, project uses them to place corners on the
 * screen, and triangle asks the surface for a colour wherever it is nearer than what is stored.
 * Both buffers persist between calls, so a new picture starts with clear or restore; otherwise old
 * depths would hide parts of it.
 */
#include "diceroll/Raster.h"

#include <algorithm>
#include <cmath>

namespace quorvana::diceroll {
namespace {

constexpr float kNear = 0.1f;

// Twice the signed area of the triangle a, b, p, whose sign tells the side of the line a-b that p
// is on. For (0,0), (4,0), (0,3) it is 12.
float edge(float ax, float ay, float bx, float by, float px, float py) { return (bx - ax) * (py - ay) - (by - ay) * (px - ax); }

std::uint32_t pack(Rgb c) {
  // Lighting can exceed 1, so it is clamped first; adding 0.5 rounds to nearest, so 0.5 gives 128.
  auto channel = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return channel(c.r) | channel(c.g) << 8 | channel(c.b) << 16 | 0xFFu << 24;
}

}  // namespace

Raster::Raster(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      color_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)),
      invDepth_(color_.size(), 0.0f) {
  setCamera(camera_);
}

void Raster::setCamera(const Camera& camera) {
  camera_ = camera;
  forward_ = normalized(camera.target - camera.eye);
  // The view must not run straight up or down: the cross product would be zero, leaving no right
  // or up axis.
  right_ = normalized(cross(forward_, V3{0, 1, 0}));
  up_ = cross(right_, forward_);
  // Scales a point on the upper or lower edge of the view to exactly 1 after the division by
  // depth.
  focal_ = 1.0f / std::tan(camera.fovY / 2);
}

void Raster::clear(Rgb top, Rgb bottom) {
  for (int y = 0; y < height_; ++y) {
    // The first row is exactly `top`, while the last stops one step short of `bottom`: four rows
    // mix at 0, 0.25, 0.5 and 0.75.
    const Rgb c = mix(top, bottom, static_cast<float>(y) / static_cast<float>(height_));
    std::fill_n(color_.begin() + static_cast<std::ptrdiff_t>(y) * width_, width_, c);
  }
  std::fill(invDepth_.begin(), invDepth_.end(), 0.0f);
}

bool Raster::project(V3 p, Projected& out) const {
  const V3 d = p - camera_.eye;
  const float depth = dot(d, forward_);
  // Keeps the divisions below away from zero and from negative depths.
  if (depth < kNear) return false;
  const float half = static_cast<float>(height_) / 2;
  // x is scaled by half the height too, not half the width, so shapes keep their proportions in a
  // wide or tall picture. y is subtracted because rows count downwards.
  out.x = static_cast<float>(width_) / 2 + dot(d, right_) / depth * focal_ * half;
  out.y = half - dot(d, up_) / depth * focal_ * half;
  out.invDepth = 1.0f / depth;
  return true;
}

void Raster::triangle(const Vertex& a, const Vertex& b, const Vertex& c, const Surface& surface) {
  const V3 normal = normalized(cross(b.position - a.position, c.position - a.position));
  // A triangle without area has a zero normal and is dropped here as well.
  if (dot(normal, camera_.eye - a.position) <= 0.0f) return;  // seen from behind
  Projected p[3];
  // There is no clipping: one corner nearer than kNear drops the whole triangle.
  if (!project(a.position, p[0]) || !project(b.position, p[1]) || !project(c.position, p[2])) return;
  const float area = edge(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
  // A triangle seen edge-on covers no pixels, and its area is a divisor further down.
  if (std::fabs(area) < 1e-6f) return;
  // The bounding box is cut to the picture, so a triangle wholly outside leaves an empty range and
  // the loops do not run.
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
  const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
  const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
  const Vertex* v[3] = {&a, &b, &c};
  // Attributes over depth interpolate linearly on screen; dividing by the interpolated
  // 1/depth gives the perspective-correct value.
  V3 posOver[3];
  float uOver[3], vOver[3];
  for (int i = 0; i < 3; ++i) {
    posOver[i] = v[i]->position * p[i].invDepth;
    uOver[i] = v[i]->u * p[i].invDepth;
    vOver[i] = v[i]->v * p[i].invDepth;
  }
  // The directions of u and v on the triangle, from its edges and their pattern steps.
  const V3 e1 = b.position - a.position, e2 = c.position - a.position;
  const float du1 = b.u - a.u, dv1 = b.v - a.v, du2 = c.u - a.u, dv2 = c.v - a.v;
  const float det = du1 * dv2 - du2 * dv1;
  V3 alongU, alongV;
  // Solves the two edges for the steps along u and v. With corners at (0,0), (1,0) and (1,1), det
  // is 1, alongU follows e1 and alongV follows e2 - e1. When the corners' pattern positions span
  // no area, both directions stay zero.
  if (std::fabs(det) > 1e-12f) {
    alongU = normalized((e1 * dv2 - e2 * dv1) * (1.0f / det));
    alongV = normalized((e2 * du1 - e1 * du2) * (1.0f / det));
  }
  // Flipping y makes the area of a front face negative; dividing by the signed area turns the
  // weights positive inside.
  const float inv = 1.0f / area;
  for (int y = y0; y <= y1; ++y) {
    // Pixels are sampled at their centres.
    const float py = static_cast<float>(y) + 0.5f;
    for (int x = x0; x <= x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float w0 = edge(p[1].x, p[1].y, p[2].x, p[2].y, px, py) * inv;
      const float w1 = edge(p[2].x, p[2].y, p[0].x, p[0].y, px, py) * inv;
      const float w2 = 1.0f - w0 - w1;
      if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
      const float iz = w0 * p[0].invDepth + w1 * p[1].invDepth + w2 * p[2].invDepth;
      const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
      // A larger inverse depth is nearer: 0.05 at distance 20 beats 0.04 at 25. On a tie the
      // earlier drawing stays, and a cleared pixel at 0 gives way to any projected point.
      if (iz <= invDepth_[index]) continue;
      invDepth_[index] = iz;
      const float z = 1.0f / iz;
      Fragment f;
      f.position = (posOver[0] * w0 + posOver[1] * w1 + posOver[2] * w2) * z;
      f.u = (uOver[0] * w0 + uOver[1] * w1 + uOver[2] * w2) * z;
      f.v = (vOver[0] * w0 + vOver[1] * w1 + vOver[2] * w2) * z;
      f.normal = normal;
      f.alongU = alongU;
      f.alongV = alongV;
      f.toEye = normalized(camera_.eye - f.position);
      color_[index] = surface.shade(f);
    }
  }
}

void Raster::restore(const Layer& layer) {
  // A layer from a raster of another size is ignored and the current picture stays.
  if (layer.color.size() != color_.size() || layer.invDepth.size() != invDepth_.size()) return;
  std::copy(layer.color.begin(), layer.color.end(), color_.begin());
  std::copy(layer.invDepth.begin(), layer.invDepth.end(), invDepth_.begin());
}

void Raster::quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d, const Surface& surface) {
  // Each half is culled by its own normal, so all four corners must run counter-clockwise seen
  // from outside.
  triangle(a, b, c, surface);
  triangle(a, c, d, surface);
}

std::vector<std::uint32_t> Raster::pixels(int factor) const {
  factor = std::max(1, factor);
  // Columns and rows that do not fill a whole block are left out: a width of 541 at factor 2 gives
  // 270.
  const int w = width_ / factor, h = height_ / factor;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const float share = 1.0f / static_cast<float>(factor * factor);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb sum;
      for (int dy = 0; dy < factor; ++dy)
        for (int dx = 0; dx < factor; ++dx)
          sum = sum + color_[static_cast<std::size_t>(y * factor + dy) * static_cast<std::size_t>(width_) +
                             static_cast<std::size_t>(x * factor + dx)];
      // The mean is taken before clamping, so one sample of 2.0 among three of 0 gives 0.5, not
      // 0.25.
      out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = pack(sum * share);
    }
  return out;
}

}  // namespace quorvana::diceroll
