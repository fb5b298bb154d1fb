/*
 * Stores finished match records on a worker thread, so the caller only queues. keepBooked first
 * writes the booked figures into the record and then hands it to the desk.
 */
#include "server/net/MatchRecording.h"

#include "server/net/Log.h"
#include "server/store/Store.h"

namespace quorvana::server::net {

void MatchRecordDesk::keep(replay::MatchReplay record) {
  // Copied before the record is moved into the job, because the log line for a dropped record
  // still needs it.
  const std::string what = record.room + "/" + record.matchId;
  const bool queued = worker_.submit([this, record = std::move(record)] {
    // Read when the job runs, so time spent waiting in the queue is included.
    const auto endedAt = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    try {
      const std::int64_t id = records_.keep(record, endedAt);
      logLine(LogLevel::Info, "match_recorded", {{"room", record.room}, {"room_match", record.matchId}, {"record", std::to_string(id)},
                                                 {"steps", std::to_string(record.steps.size())}});
    } catch (const StoreError& error) {
      logLine(LogLevel::Error, "match_record_failed", {{"room", record.room}, {"room_match", record.matchId}, {"what", error.what()}});
    }
  });
  if (!queued) logLine(LogLevel::Error, "match_record_dropped", {{"match", what}});
}

void keepBooked(MatchRecordDesk& desk, replay::MatchReplay record, const BookedFigures& figures) {
  // Replaces whatever stake the record carried, so a match that went free is stored with 0.
  record.stake = figures.stake;
  replay::settlePlaces(record, figures.first, figures.second);
  desk.keep(std::move(record));
}

}  // namespace quorvana::server::net
