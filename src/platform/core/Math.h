/*
 * Plain float aggregates with memberwise arithmetic and exact equality, so values that differ by
 * rounding compare unequal.
 */
#pragma once
// Small value types of the 2D scene: positions, scales and colours.

namespace quorvana {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float k) { return {a.x * k, a.y * k}; }
  friend bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(Vec3, Vec3) = default;
};

// t is not clamped: from 10 to 20, 0.25 gives 12.5 and 1.5 overshoots to 25.
inline Vec2 lerp(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;
  friend bool operator==(Color, Color) = default;
};

}  // namespace quorvana
