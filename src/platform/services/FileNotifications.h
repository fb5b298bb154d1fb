#pragma once
// The desktop's local notifications. A desktop game cannot show anything while it is not
// running, so the pending notifications are kept in one file of the player's data folder
// (JSON, written to a temporary file and renamed over the old one), and those whose moment
// passed while the game was closed count as fired when it starts again: the game shows them
// at its next start, as a phone shows what arrived while it was switched off.
#include <filesystem>
#include <functional>

#include "platform/services/Notifications.h"

namespace quorvana {

class FileNotifications : public Notifications {
 public:
  using LogFn = std::function<void(std::string)>;
  static constexpr const char* kFileName = "notifications.json";
  static constexpr std::size_t kMaxText = 200;  // longer titles and texts are cut
  static constexpr std::size_t kMaxPending = 64;

  // An empty path keeps them in memory only. `startedAt`: the moment the game starts, by
  // which the kept notifications have fired.
  explicit FileNotifications(std::filesystem::path file = {}, LogFn log = nullptr, Clock::time_point startedAt = Clock::now());

  void schedule(int id, Clock::time_point when, const std::string& title, const std::string& text) override;
  void cancel(int id) override;
  std::vector<Notice> due(Clock::time_point now) override;
  std::vector<Notice> pending() const override { return pending_; }

 private:
  void load(Clock::time_point startedAt);
  void save() const;
  void fire(Clock::time_point now);

  std::filesystem::path file_;
  LogFn log_;
  std::vector<Notice> pending_;
  std::vector<Notice> fired_;  // not yet handed out
};

// Headless devices and tests: the notifications in memory, with every call kept.
class RecordingNotifications : public FileNotifications {
 public:
  struct Call {
    std::string kind;  // "schedule" | "cancel"
    Notice notice;     // for a cancel only its id
  };
  void schedule(int id, Clock::time_point when, const std::string& title, const std::string& text) override {
    calls.push_back({"schedule", {id, when, title, text}});
    FileNotifications::schedule(id, when, title, text);
  }
  void cancel(int id) override {
    calls.push_back({"cancel", {id, {}, {}, {}}});
    FileNotifications::cancel(id);
  }
  std::vector<Call> calls;
};

}  // namespace quorvana
