#pragma once
// A seedable random source with a fixed algorithm (xoshiro256**), so a given seed gives the
// same numbers on every machine and compiler.
#include <array>
#include <cstdint>

namespace quorvana {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);
  std::uint64_t next();
  // Uniform integer in [lo, hi], both inclusive; lo when hi < lo.
  int between(int lo, int hi);
  // Uniform integer in [lo, hiExclusive): the engine's usual integer range.
  int range(int lo, int hiExclusive) { return hiExclusive <= lo ? lo : between(lo, hiExclusive - 1); }
  // Uniform float in [lo, hi].
  float range(float lo, float hi);
  double unit();  // [0, 1)

 private:
  std::array<std::uint64_t, 4> s_{};
};

}  // namespace quorvana
