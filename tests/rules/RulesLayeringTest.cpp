// The rules core includes only the standard library and itself (its link line is checked
// by the rules_core_links_nothing test).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quorvana {
namespace {

TEST(RulesLayering, TheRulesCoreIncludesOnlyTheStandardLibraryAndItself) {
  const std::filesystem::path dir = std::filesystem::path(QUORVANA_SOURCE_DIR) / "src" / "rules";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".h" && entry.path().extension() != ".cpp") continue;
    ++files;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("#include", 0) != 0) continue;
      EXPECT_TRUE(line.find('<') != std::string::npos || line.find("\"rules/") != std::string::npos)
          << entry.path().filename().string() << ": " << line;
    }
  }
  EXPECT_GE(files, 6);
}

}  // namespace
}  // namespace quorvana
