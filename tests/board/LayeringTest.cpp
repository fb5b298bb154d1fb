// The board is a lower layer: it includes nothing of the ui, the match, online play or the
// scenes, and its rules core includes only the standard library and itself.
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

TEST(BoardLayering, TheBoardIncludesNoHigherLayerAndTheRulesCoreOnlyTheStandardLibrary) {
  const std::filesystem::path dir = std::filesystem::path(QUORVANA_SOURCE_DIR) / "src" / "board";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".h" && entry.path().extension() != ".cpp") continue;
    ++files;
    const bool core = name.rfind("BoardRules.", 0) == 0 || name.rfind("BoardState.", 0) == 0;
    for (const std::string& line : includesOf(entry.path())) {
      for (const char* higher : {"\"platform/ui/", "\"match/", "\"online/", "\"scenes/"})
        EXPECT_EQ(line.find(higher), std::string::npos) << name << ": " << line;
      if (core) {
        EXPECT_TRUE(line.find('<') != std::string::npos || line.find("\"board/BoardRules.h\"") != std::string::npos ||
                    line.find("\"board/BoardState.h\"") != std::string::npos)
            << name << ": " << line;
      }
    }
  }
  EXPECT_GT(files, 10);
}

}  // namespace
}  // namespace quorvana
