#pragma once
// The records of refereed matches on the network server: when a room's referee ends a match it
// hands the record over (MatchReferee::setRecorder), the room fills in its stake and prizes,
// and the record is stored on a thread of its own (a write waits for the database); the
// room's loop only posts.
#include <chrono>

#include "replay/MatchReplay.h"
#include "server/net/WorkerPool.h"
#include "server/records/MatchRecords.h"
#include "server/rooms/Room.h"

namespace quorvana::server::referee {
class MatchReferee;
}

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

// Makes the referee of `room` hand every finished match to `desk`, with the room's stake and
// the prizes the books pay for it. The referee belongs to the room's host, so both outlive it.
void recordMatchesOf(const rooms::Room& room, referee::MatchReferee& referee, MatchRecordDesk& desk);

}  // namespace quorvana::server::net
