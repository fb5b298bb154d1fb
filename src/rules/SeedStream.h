#pragma once
// splitmix64: a small generator whose stream depends only on its seed, the same on every
// machine and build, for choices that devices of one match must make alike.
#include <cstdint>

namespace quorvana::rules {

struct SeedStream {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // A value from 1 to `faces` (the bias of the modulo is below 1e-18).
  int die(int faces) { return static_cast<int>(next() % static_cast<std::uint64_t>(faces)) + 1; }
};

}  // namespace quorvana::rules
