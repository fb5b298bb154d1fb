#pragma once
// Preferences kept in one file of the device's profile folder. Saving writes a temporary file,
// syncs it and renames it over the old one, so a crash leaves either the old or the new file.
// A file that cannot be read is reported in the log and replaced at the next save.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <variant>

#include "platform/services/Prefs.h"

namespace quorvana {

class FilePrefs : public Prefs {
 public:
  using LogFn = std::function<void(std::string)>;
  // An empty path keeps the values in memory only. Values set without Save are lost at exit,
  // as on the phone; the game saves at the moments that matter.
  explicit FilePrefs(std::filesystem::path file, LogFn log = nullptr);

  int GetInt(std::string_view key, int fallback = 0) const override;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const override;
  void SetInt(std::string_view key, int value) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  bool Save() override;

  const std::filesystem::path& file() const { return file_; }
  static constexpr const char* kFileName = "prefs.json";

 private:
  void load();
  std::filesystem::path file_;
  LogFn log_;
  std::map<std::string, std::variant<int, std::string>, std::less<>> values_;
};

}  // namespace quorvana
