// The board is a lower layer: it includes nothing of the ui, the match, online play or the
// scenes (the rules core it plays has its own check in tests/rules).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorvana {
namespace {

std::vector<std::string> includesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("#include", 0) == 0) out.push_back(line);
  return out;
}

TEST(BoardLayering, TheBoardIncludesNoHigherLayer) {
  const std::filesystem::path dir = std::filesystem::path(QUORVANA_SOURCE_DIR) / "src" / "board";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".h" && entry.path().extension() != ".cpp") continue;
    ++files;
    for (const std::string& line : includesOf(entry.path()))
      for (const char* higher : {"\"platform/ui/", "\"match/", "\"online/", "\"scenes/"})
        EXPECT_EQ(line.find(higher), std::string::npos) << name << ": " << line;
  }
  EXPECT_GT(files, 10);
}

}  // namespace
}  // namespace quorvana
