/*
 * Keeps notices in two lists: pending ones, mirrored in a JSON file, and fired ones waiting in
 * memory for the game to collect. Construction reads the file and at once fires what came due
 * while the game was closed. After that, time moves only when due() is called: it shifts the
 * passed notices across and hands them over. Each change to the pending list rewrites the whole
 * file.
 */
#include "platform/services/FileNotifications.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

#include "platform/services/AtomicFile.h"

namespace quorvana {
namespace {

using nlohmann::json;

// Drops the fraction of a second: a notice set for 12.9 s is stored as 12 and, once reloaded,
// comes due that much earlier.
long long secondsOf(Notifications::Clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
}

}  // namespace

FileNotifications::FileNotifications(std::filesystem::path file, LogFn log, Clock::time_point startedAt)
    : file_(std::move(file)), log_(std::move(log)) {
  load(startedAt);
}

void FileNotifications::load(Clock::time_point startedAt) {
  if (file_.empty() || !std::filesystem::exists(file_)) return;
  std::ifstream in(file_);
  // With exceptions off, broken JSON gives a discarded value, which the array test below turns
  // away too.
  const json all = json::parse(in, nullptr, false);
  if (!all.is_array()) {
    if (log_) log_("Notifications file unreadable, starting empty: " + file_.filename().string());
    return;
  }
  for (const auto& item : all) {
    const bool whole = item.is_object() && item.contains("id") && item["id"].is_number_integer() && item.contains("when") &&
                       item["when"].is_number_integer() && item.contains("title") && item["title"].is_string() &&
                       item.contains("text") && item["text"].is_string();
    if (!whole || pending_.size() >= kMaxPending) {
      if (log_) log_("Notification entry dropped: it is not an id, a time, a title and a text");
      continue;
    }
    Notice notice{item["id"].get<int>(), Clock::time_point(std::chrono::seconds(item["when"].get<long long>())),
                  item["title"].get<std::string>().substr(0, kMaxText), item["text"].get<std::string>().substr(0, kMaxText)};
    // If the file repeats an id, the later entry replaces the earlier one, keeping one pending
    // notice per id.
    std::erase_if(pending_, [&](const Notice& n) { return n.id == notice.id; });
    pending_.push_back(std::move(notice));
  }
  // Runs only after the loop, because firing saves pending_ over the file and would lose entries
  // not read yet.
  fire(startedAt);
}

void FileNotifications::save() const {
  if (file_.empty()) return;
  json all = json::array();
  for (const auto& n : pending_) all.push_back({{"id", n.id}, {"when", secondsOf(n.when)}, {"title", n.title}, {"text", n.text}});
  std::string error;
  if (!replaceFileContents(file_, all.dump(), error) && log_) log_("Notifications not saved: " + error);
}

void FileNotifications::fire(Clock::time_point now) {
  std::vector<Notice> fired;
  std::erase_if(pending_, [&](const Notice& n) {
    // A notice set for exactly `now` counts as fired.
    if (n.when > now) return false;
    fired.push_back(n);
    return true;
  });
  if (fired.empty()) return;
  // Orders this batch by moment; notices with equal moments keep their order in pending_.
  std::stable_sort(fired.begin(), fired.end(), [](const Notice& a, const Notice& b) { return a.when < b.when; });
  fired_.insert(fired_.end(), fired.begin(), fired.end());
  save();
}

void FileNotifications::schedule(int id, Clock::time_point when, const std::string& title, const std::string& text) {
  // Comes before the limit check so that an id already among 64 pending notices can still be
  // rescheduled.
  std::erase_if(pending_, [id](const Notice& n) { return n.id == id; });
  if (pending_.size() >= kMaxPending) {
    if (log_) log_("Notification not scheduled: too many are pending");
    return;
  }
  pending_.push_back({id, when, title.substr(0, kMaxText), text.substr(0, kMaxText)});
  save();
}

void FileNotifications::cancel(int id) {
  const auto before = pending_.size();
  std::erase_if(pending_, [id](const Notice& n) { return n.id == id; });
  if (pending_.size() != before) save();
}

std::vector<Notifications::Notice> FileNotifications::due(Clock::time_point now) {
  fire(now);
  std::vector<Notice> result;
  result.swap(fired_);
  return result;
}

}  // namespace quorvana
