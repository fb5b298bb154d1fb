#include "server/backend/TurnsPerKey.h"

namespace quorvana::server {

TurnsPerKey::Turn::Turn(TurnsPerKey& turns, std::string key) : turns_(turns), key_(std::move(key)) {
  std::unique_lock lock(turns_.mutex_);
  Line& line = turns_.lines_[key_];
  if (line.present >= 1 + turns_.maxWaiting_) {  // one holding and the waiting room full
    return;
  }
  ++line.present;
  counted_ = true;
  // `line` stays valid while present > 0: entries are erased only when nobody is in them.
  held_ = turns_.released_.wait_for(lock, turns_.maxWait_, [&] { return !line.taken; });
  if (!held_) return;
  line.taken = true;
}

TurnsPerKey::Turn::~Turn() {
  if (!counted_) {
    std::lock_guard lock(turns_.mutex_);
    if (auto found = turns_.lines_.find(key_); found != turns_.lines_.end() && found->second.present == 0) {
      turns_.lines_.erase(found);
    }
    return;
  }
  {
    std::lock_guard lock(turns_.mutex_);
    Line& line = turns_.lines_[key_];
    if (held_) line.taken = false;
    if (--line.present == 0) turns_.lines_.erase(key_);
  }
  turns_.released_.notify_all();
}

}  // namespace quorvana::server
