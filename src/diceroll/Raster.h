#pragma once
// A small software rasteriser: perspective triangles with a depth buffer into an RGBA pixel
// buffer, each pixel coloured by its surface. Pure C++, so the same picture is made in a
// window, in a headless run and in a benchmark.
#include <cstdint>
#include <vector>

#include "diceroll/Space.h"

namespace quorvana::diceroll {

struct Rgb {
  float r = 0.0f, g = 0.0f, b = 0.0f;
  friend Rgb operator*(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }
  friend Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
};

inline Rgb mix(Rgb a, Rgb b, float t) { return a * (1.0f - t) + b * t; }

// One point of a triangle: where it is and where it lies on its surface's pattern.
struct Vertex {
  V3 position;
  float u = 0.0f, v = 0.0f;
};

// What a surface knows about the pixel it colours.
struct Fragment {
  V3 position;   // on the surface, world units
  V3 normal;     // the triangle's outward normal
  V3 toEye;      // unit vector from the point to the camera
  V3 alongU;     // unit direction in which u grows on the triangle (v likewise)
  V3 alongV;
  float u = 0.0f, v = 0.0f;
};

class Surface {
 public:
  virtual ~Surface() = default;
  virtual Rgb shade(const Fragment& fragment) const = 0;
};

struct Camera {
  V3 eye{0, 10, 10};
  V3 target{0, 0, 0};
  float fovY = 0.8f;  // radians
};

class Raster {
 public:
  Raster(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  void setCamera(const Camera& camera);
  // Fills the picture with a vertical gradient and forgets all depth.
  void clear(Rgb top, Rgb bottom);
  // A triangle whose corners run counter-clockwise seen from its outside; the inside is
  // never drawn. Corners behind the camera drop the triangle.
  void triangle(const Vertex& a, const Vertex& b, const Vertex& c, const Surface& surface);
  // Two triangles a-b-c and a-c-d.
  void quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d, const Surface& surface);

  // What is drawn so far, to start later pictures from (the parts of a scene that never move).
  struct Layer {
    std::vector<Rgb> color;
    std::vector<float> invDepth;
  };
  Layer keep() const { return Layer{color_, invDepth_}; }
  void restore(const Layer& layer);

  // The picture as packed RGBA (red in the low byte), each output pixel the mean of a
  // `factor` × `factor` block (factor 1: as drawn).
  std::vector<std::uint32_t> pixels(int factor = 1) const;

 private:
  struct Projected {
    float x, y, invDepth;
  };
  bool project(V3 p, Projected& out) const;

  int width_, height_;
  Camera camera_;
  V3 right_, up_, forward_;
  float focal_ = 1.0f;
  std::vector<Rgb> color_;
  std::vector<float> invDepth_;  // 1 / distance along the view axis; 0 is "nothing yet"
};

}  // namespace quorvana::diceroll
