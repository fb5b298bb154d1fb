#pragma once
// The records of refereed matches on the network server: when a room's referee ends a match it
// hands the record over (MatchReferee::setRecorder), the room holds it until the books settled
// the match and fills in the stake and prizes they decided, and the record is stored on a
// thread of its own (a write waits for the database); the room's loop only posts.
#include <chrono>

#include "replay/MatchReplay.h"
#include "server/net/MatchBooking.h"
#include "server/net/WorkerPool.h"
#include "server/records/MatchRecords.h"

namespace quorvana::server::net {

class MatchRecordDesk {
 public:
  explicit MatchRecordDesk(records::MatchRecords& records) : records_(records) {}

  // Queues the record (a full queue drops it with a log line: the database stopped answering).
  void keep(replay::MatchReplay record);
  // After the room loops stopped: stores what is queued, up to `deadline`.
  bool drain(std::chrono::steady_clock::time_point deadline) { return worker_.drain(deadline); }

 private:
  records::MatchRecords& records_;
  WorkerPool worker_{1, 1 << 14};
};

// Keeps the record of a finished match with the stake and prizes the books decided for it
// (a match that went on free is recorded free, whatever its room asked).
void keepBooked(MatchRecordDesk& desk, replay::MatchReplay record, const BookedFigures& figures);

}  // namespace quorvana::server::net
