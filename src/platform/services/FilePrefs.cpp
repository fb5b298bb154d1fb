/*
 * Holds preferences in a map that is filled from a JSON file at construction and written back only
 * by Save. Getters and setters work on the map alone, so a change reaches the disk with the next
 * Save. Save builds the whole document, writes and syncs it under a temporary name, renames it
 * over the real file and then syncs the folder. A failure before the rename leaves the previous
 * file in place.
 */
#include "platform/services/FilePrefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace quorvana {
namespace {

// Writes all of `text` to `path` and syncs it; false on any failure.
bool writeSynced(const std::filesystem::path& path, const std::string& text) {
  // Truncation clears what an earlier broken-off save left behind; a newly created file is open to
  // its owner only.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    // A signal interrupted the call before anything was written, so the same bytes are tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    // write may take fewer bytes than asked: if it takes 60 of 100, the next round starts at byte
    // 60 with 40 left.
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  const bool synced = ::fsync(fd) == 0;
  // The descriptor is closed even if the sync failed, and either failure makes the result false.
  return ::close(fd) == 0 && synced;
}

// Syncs the folder entry itself, so that a rename inside it survives a power cut; failures are
// ignored.
void syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FilePrefs::FilePrefs(std::filesystem::path file, LogFn log) : file_(std::move(file)), log_(std::move(log)) { load(); }

void FilePrefs::load() {
  if (file_.empty()) return;
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;  // first start: no file yet
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    // Keep the broken file beside the new one for inspection; the next save writes a new file.
    std::error_code ec;
    std::filesystem::rename(file_, file_.string() + ".unreadable", ec);
    if (log_) log_("Preferences unreadable, starting with empty ones: " + file_.filename().string());
    return;
  }
  for (auto& [key, value] : doc.items()) {
    if (value.is_number_integer()) {
      const auto v = value.get<long long>();
      // A number outside the int range is skipped without a log line: 3000000000 exceeds
      // 2147483647, so GetInt later returns its fallback.
      if (v >= INT32_MIN && v <= INT32_MAX) values_[key] = static_cast<int>(v);
    } else if (value.is_string()) {
      values_[key] = value.get<std::string>();
    } else if (log_) {
      log_("Preference dropped, not an int or text: " + key);
    }
  }
}

int FilePrefs::GetInt(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // get_if gives null when the key holds a text, so a value of the other type reads like a missing
  // key.
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return fallback;
}

std::string FilePrefs::GetString(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(fallback);
}

void FilePrefs::SetInt(std::string_view key, int value) { values_[std::string(key)] = value; }
void FilePrefs::SetString(std::string_view key, std::string_view value) { values_[std::string(key)] = std::string(value); }
bool FilePrefs::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void FilePrefs::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void FilePrefs::DeleteAll() { values_.clear(); }

bool FilePrefs::Save() {
  if (file_.empty()) return true;
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    if (auto* i = std::get_if<int>(&value))
      doc[key] = *i;
    else
      doc[key] = std::get<std::string>(value);
  }
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  const std::filesystem::path temporary = file_.string() + ".tmp";
  if (!writeSynced(temporary, doc.dump(1))) {
    if (log_) log_("Preferences not saved: cannot write " + temporary.filename().string() + ": " + std::strerror(errno));
    return false;
  }
  // Must follow the synced write, or the real name could point at incomplete contents after a
  // crash.
  std::filesystem::rename(temporary, file_, ec);
  if (ec) {
    if (log_) log_("Preferences not saved: " + ec.message());
    return false;
  }
  syncFolder(file_.parent_path());
  return true;
}

}  // namespace quorvana
