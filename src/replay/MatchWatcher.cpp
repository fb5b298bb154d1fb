/*
 * Turns the room connection's watch messages into calls on a replay viewer. Start registers the
 * component as a listener and asks to watch the player. From then on onWatch parses each message
 * and sorts it by type: the set-up starts the live view, steps and chat feed it, and an end or a
 * refusal is passed on to it. OnDestroy stops the watching and takes the listener off again.
 */
#include "replay/MatchWatcher.h"

#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/RoomService.h"
#include "replay/ReplayCodec.h"
#include "replay/ReplayViewer.h"

namespace quorvana {
namespace {

using nlohmann::json;

// The index found in kKinds is cast to StepKind, so the names must stay in the enum's order.
// Parsed negative numbers do not count as unsigned and are rejected; the seat is then cut to its
// low 2 bits and the value to its low 4.
std::optional<replay::Step> stepOf(const json& item) {
  static const char* kKinds[] = {"roll", "bonus", "move", "pass"};
  if (!item.is_array() || item.size() != 4 || !item[0].is_string() || !item[1].is_number_unsigned() ||
      !item[2].is_number_unsigned() || !item[3].is_number_unsigned())
    return std::nullopt;
  for (int k = 0; k < 4; ++k)
    if (item[0] == kKinds[k])
      return replay::Step{static_cast<replay::StepKind>(k), static_cast<std::uint8_t>(item[1].get<unsigned>() & 3),
                          static_cast<std::uint8_t>(item[2].get<unsigned>() & 15), item[3].get<std::uint32_t>()};
  return std::nullopt;
}

}  // namespace

void MatchWatcher::Start() {
  auto rooms = services(world()).rooms;
  auto* connection = dynamic_cast<RoomConnection*>(rooms.get());
  if (connection) {
    rooms_ = rooms;
    // The listener is added before the request goes out, so even an immediate answer finds it
    // registered.
    connection->addListener(this);
  }
  if (!connection || !connection->watchPlayer(account)) {
    if (ReplayViewer* v = viewer.get()) v->showFault("Watching needs the server: it cannot be reached");
  }
}

void MatchWatcher::OnDestroy() {
  if (auto rooms = rooms_.lock())
    if (auto* connection = dynamic_cast<RoomConnection*>(rooms.get())) {
      connection->stopWatching();
      connection->removeListener(this);
    }
  rooms_.reset();
}

void MatchWatcher::onWatch(const std::string& type, const std::string& text) {
  ReplayViewer* v = viewer.get();
  // With exceptions off, broken JSON becomes a discarded value, which the object test below drops
  // silently.
  const json message = json::parse(text, nullptr, false);
  if (!v || !message.is_object()) return;
  if (type == "watchRefused") return v->showFault(message.value("reason", std::string("The server refused")));
  if (type == "watching") {
    replay::MatchReplay setup;
    const json match = message.value("match", json::object());
    if (!replay::variantFromName(match.value("variant", std::string()), setup.variant)) return v->showFault("The match cannot be shown");
    setup.first = match.value("first", 0);
    for (const auto& seat : match.value("seats", json::array()))
      setup.seats.push_back({seat.value("name", std::string()), seat.value("computer", false), seat.value("corner", 0), 0, 0});
    // Whole seconds, rounded down: 3500 ms is shown as 3 s.
    const int seconds = static_cast<int>(message.value("delayMs", 0) / 1000);
    return v->startLive(std::move(setup), "Watching live, " + std::to_string(seconds) + " s behind");
  }
  if (type == "watchSteps") {
    std::vector<replay::Step> steps;
    for (const auto& item : message.value("steps", json::array()))
      if (auto step = stepOf(item)) steps.push_back(*step);
    return v->appendLive(steps);
  }
  if (type == "watchChat") {
    const std::string sender = message.value("name", std::string());
    // The conditional yields a json of its own, which the reference keeps alive; missing content
    // is null and ends up as -1 below.
    const json& content = message.contains("content") ? message["content"] : json();
    if (content.is_string()) {
      const std::string words = content.get<std::string>();
      return v->showBubble(sender, &words, -1);
    }
    const std::int64_t number = content.is_number_integer() ? content.get<std::int64_t>() : -1;
    return v->showBubble(sender, nullptr, number >= 0 && number <= INT32_MAX ? static_cast<int>(number) : -1);
  }
  if (type == "watchEnded") v->endLive();
}

}  // namespace quorvana
