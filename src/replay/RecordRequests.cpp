/*
 * Asks the backend for match histories, records and share codes, and turns each JSON reply into a
 * typed result or a message to show. The fetch functions go through call, which settles transport
 * and parsing; the two record fetches share record, which also checks the match itself. Results
 * come back through the done callback, with an empty error on success.
 */
#include "replay/RecordRequests.h"

#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/services/BackendService.h"
#include "platform/services/DeviceServices.h"
#include "replay/ReplayCodec.h"

namespace quorvana {
namespace {

using nlohmann::json;

// When the result passed to done is ok, the reply is a JSON object, so the callbacks may look up
// keys without testing it first. With no backend, done runs before call returns; otherwise it is
// moved into the backend's callback.
void call(World& world, const std::string& path, const json& body, std::function<void(BackendResult, json)> done) {
  BackendService* backend = services(world).backend.get();
  if (!backend) return done(BackendResult{false, "No server is connected", "offline"}, json());
  backend->matchRecords(path, body.dump(), [done = std::move(done)](BackendResult result, std::string reply) {
    json parsed = json::parse(reply, nullptr, /*allow_exceptions=*/false);
    if (result.ok && !parsed.is_object()) result = {false, "The server's reply cannot be read", "bad_reply"};
    done(result, std::move(parsed));
  });
}

// A transport failure comes first, then the server's own words, and the bare code only when it
// sent none.
std::string problem(const BackendResult& result) {
  if (result.transport) return "The server cannot be reached";
  return result.error.empty() ? "The server refused: " + result.code : result.error;
}

// The seats' display names the backend sent with a record; a name that is not text is left out.
void showNames(replay::MatchReplay& record, const json& names) {
  if (!names.is_array()) return;
  for (std::size_t s = 0; s < record.seats.size() && s < names.size(); ++s)
    if (names[s].is_string()) record.seats[s].displayName = names[s].get<std::string>();
}

// The nested record is dumped back to text so that readReplayJson puts it through the same checks
// as a record file. If the reply has no record, why stays empty and the message says it is
// missing.
void record(World& world, const std::string& path, const json& body, RecordDone done) {
  call(world, path, body, [done = std::move(done)](BackendResult result, json reply) {
    if (!result.ok) return done(std::nullopt, problem(result));
    std::string why;
    auto read = reply.contains("record") ? replay::readReplayJson(reply["record"].dump(), why) : std::nullopt;
    if (!read) return done(std::nullopt, "The record is damaged: " + (why.empty() ? std::string("it is missing") : why));
    showNames(*read, reply.value("names", json::array()));
    done(std::move(read), {});
  });
}

}  // namespace

// The at and get calls throw on a missing field or a wrong type, so one bad match voids the whole
// history instead of shortening it. Only displayName may be absent.
std::optional<MatchHistory> readMatchHistory(const std::string& body) {
  const json reply = json::parse(body, nullptr, false);
  if (!reply.is_object() || !reply.contains("matches") || !reply["matches"].is_array()) return std::nullopt;
  MatchHistory history;
  try {
    for (const auto& m : reply["matches"]) {
      HistoryEntry entry{m.at("id").get<std::int64_t>(), m.at("endedAt").get<std::int64_t>(), m.at("variant").get<std::string>(),
                         m.at("stake").get<std::int64_t>(), m.at("place").get<int>(), m.at("prize").get<std::int64_t>(), {}};
      for (const auto& p : m.at("players"))
        entry.players.push_back({p.at("name").get<std::string>(), p.value("displayName", std::string()), p.at("computer").get<bool>(),
                                 p.at("place").get<int>()});
      history.matches.push_back(std::move(entry));
    }
    // Unless there are exactly six counts, faces keeps its zeros; index 0 belongs to face 1.
    if (reply.contains("faces") && reply["faces"].is_array() && reply["faces"].size() == 6)
      for (std::size_t f = 0; f < 6; ++f) history.faces[f] = reply["faces"][f].get<std::int64_t>();
  } catch (const json::exception&) {
    return std::nullopt;
  }
  return history;
}

void fetchMatchHistory(World& world, std::function<void(std::optional<MatchHistory>, std::string)> done) {
  call(world, "/backend/matches/list", json::object(), [done = std::move(done)](BackendResult result, json reply) {
    if (!result.ok) return done(std::nullopt, problem(result));
    // readMatchHistory takes text, so the parsed reply is written out again for it.
    auto history = readMatchHistory(reply.dump());
    if (!history) return done(std::nullopt, "The server's reply cannot be read");
    done(std::move(history), {});
  });
}

void fetchOwnRecord(World& world, std::int64_t id, RecordDone done) {
  record(world, "/backend/matches/record", {{"id", id}}, std::move(done));
}

void fetchSharedRecord(World& world, const std::string& code, RecordDone done) {
  record(world, "/backend/matches/shared", {{"code", code}}, std::move(done));
}

void fetchShareCode(World& world, std::int64_t id, std::function<void(std::string, std::string)> done) {
  call(world, "/backend/matches/share", {{"id", id}}, [done = std::move(done)](BackendResult result, json reply) {
    if (!result.ok) return done({}, problem(result));
    done(reply.value("code", std::string()), {});
  });
}

}  // namespace quorvana
