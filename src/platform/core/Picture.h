#pragma once
// A picture: a named image. Pixels are optional (RGBA, row-major); the window driver draws
// pictures without pixels from their name (built-in shapes), so the game needs no art files.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvana {

struct Picture {
  std::string name;
  int width = 0;
  int height = 0;
  std::shared_ptr<const std::vector<std::uint32_t>> pixels;

  bool empty() const { return name.empty() && !pixels; }
  friend bool operator==(const Picture& a, const Picture& b) { return a.name == b.name && a.pixels == b.pixels; }
};

}  // namespace quorvana
