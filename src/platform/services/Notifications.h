#pragma once
// Local notifications: a message the device shows the player at a given moment, whether or
// not the game is running then. One pending notification per id; scheduling an id again
// replaces it. A notification fires once its moment has passed; due() hands each fired one
// to the game once, so it can show it.
#include <chrono>
#include <string>
#include <vector>

namespace quorvana {

class Notifications {
 public:
  using Clock = std::chrono::system_clock;
  struct Notice {
    int id = 0;
    Clock::time_point when;
    std::string title, text;
  };

  virtual ~Notifications() = default;
  virtual void schedule(int id, Clock::time_point when, const std::string& title, const std::string& text) = 0;
  // Drops the pending notification of that id (one that has fired already stays to be shown).
  virtual void cancel(int id) = 0;
  // The notifications fired by `now` and not handed out before, oldest first.
  virtual std::vector<Notice> due(Clock::time_point now) = 0;
  virtual std::vector<Notice> pending() const = 0;
};

}  // namespace quorvana
