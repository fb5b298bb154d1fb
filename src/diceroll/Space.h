#pragma once
// The small 3D vocabulary of the dice table: vectors, rotations and poses. y points up, the
// table top is the plane y = 0. Kept free of the physics engine so the reading rules, the view
// and the tests share it without its headers.
#include <cmath>

namespace quorvana::diceroll {

struct V3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  friend V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend V3 operator-(V3 a) { return {-a.x, -a.y, -a.z}; }
  friend V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
  friend V3 operator*(float k, V3 a) { return a * k; }
  friend bool operator==(V3, V3) = default;
};

inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 normalized(V3 a) {
  const float n = length(a);
  return n > 0.0f ? a * (1.0f / n) : V3{};
}

// A unit quaternion: the rotation of a body.
struct Quat {
  float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
  friend bool operator==(Quat, Quat) = default;
};

inline Quat operator*(Quat a, Quat b) {
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

inline Quat axisAngle(V3 axis, float radians) {
  const V3 a = normalized(axis);
  const float s = std::sin(radians / 2);
  return {std::cos(radians / 2), a.x * s, a.y * s, a.z * s};
}

inline V3 rotate(Quat q, V3 v) {
  const V3 u{q.x, q.y, q.z};
  const V3 t = cross(u, v) * 2.0f;
  return v + t * q.w + cross(u, t);
}

// Where a body is: its centre and its rotation from the body's own axes.
struct Pose {
  V3 position;
  Quat rotation;
  V3 toWorld(V3 local) const { return position + rotate(rotation, local); }
  friend bool operator==(const Pose&, const Pose&) = default;
};

}  // namespace quorvana::diceroll
