#pragma once
// What the desktop around the game does for it: open an address in the desktop's opener and
// share a text (the share sheet of a phone; on the desktop the clipboard plus a notice). Each
// request is recorded in the world's record (world.single<DeviceShell>()), which tests read; a
// driver that can do it sets the outputs.
#include <functional>
#include <string>
#include <vector>

namespace quorvana {

struct DeviceShell {
  std::vector<std::string> opened, shared;
  std::function<void(const std::string& url)> openOutput;
  std::function<void(const std::string& title, const std::string& text)> shareOutput;

  void open(const std::string& url) {
    opened.push_back(url);
    if (openOutput) openOutput(url);
  }
  void share(const std::string& title, const std::string& text) {
    shared.push_back(text);
    if (shareOutput) shareOutput(title, text);
  }
};

}  // namespace quorvana
