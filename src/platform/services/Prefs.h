#pragma once
// The device's local preferences: integers and texts by key.
#include <string>
#include <string_view>

namespace quorvana {

class Prefs {
 public:
  virtual ~Prefs() = default;
  virtual int GetInt(std::string_view key, int fallback = 0) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view fallback = {}) const = 0;
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  // Writes the values to storage; false (and a log line) when that failed.
  virtual bool Save() = 0;
};

}  // namespace quorvana
