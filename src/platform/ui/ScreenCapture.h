#pragma once
// A picture of the screen saved to a file, for the game's own screenshot button: the request is
// recorded in the world (world.single<ScreenCapture>()), which tests read; a driver that can
// draw sets the output.
#include <functional>
#include <string>
#include <vector>

namespace quorvana {

struct ScreenCapture {
  std::vector<std::string> taken;
  std::function<bool(const std::string& path)> output;

  // True when the driver wrote the file.
  bool save(const std::string& path) {
    taken.push_back(path);
    return output && output(path);
  }
};

}  // namespace quorvana
