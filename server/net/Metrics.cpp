/*
 * Writes the server's live counters as the Prometheus text served at /metrics and gives each error
 * kind its label. The counters keep moving while render() reads them, so the figures of one scrape
 * can be a moment apart and are not a single snapshot. Each family written here puts its HELP and
 * TYPE lines ahead of its samples, and the histograms and process figures are then handed the same
 * string.
 */
#include "server/net/Metrics.h"

#include "server/net/ProcessFigures.h"

namespace quorvana::server::net {

std::string_view errorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::BadMessage: return "bad_message";
    case ErrorKind::Refused: return "refused";
    case ErrorKind::AuthFailed: return "auth_failed";
    case ErrorKind::MessageTooBig: return "message_too_big";
    case ErrorKind::BodyTooBig: return "body_too_big";
    case ErrorKind::BadHttp: return "bad_http";
    case ErrorKind::SlowConsumer: return "slow_consumer";
    case ErrorKind::Timeout: return "timeout";
    case ErrorKind::RateLimited: return "rate_limited";
    case ErrorKind::Overloaded: return "overloaded";
    case ErrorKind::BackendFailure: return "backend_failure";
    case ErrorKind::CodeGuessing: return "code_guessing";
    // Count is the size of the error array and not a kind, so it leaves the switch and gets the
    // fallback name, as would a value outside the enumeration.
    case ErrorKind::Count: break;
  }
  return "unknown";
}

std::string Metrics::render() const {
  std::string text;
  // The value's type is left open because gauges are signed and counters unsigned. Three rooms and
  // no labels give the line `quorvana_rooms 3`.
  auto line = [&](std::string_view name, std::string_view labels, auto value) {
    text += name;
    text += labels;
    text += ' ';
    text += std::to_string(value);
    text += '\n';
  };
  text += "# HELP quorvana_connections Open client connections by kind.\n# TYPE quorvana_connections gauge\n";
  line("quorvana_connections", "{kind=\"http\"}", connections(ConnectionKind::Http));
  line("quorvana_connections", "{kind=\"rooms\"}", connections(ConnectionKind::Rooms));
  line("quorvana_connections", "{kind=\"chat\"}", connections(ConnectionKind::Chat));
  text += "# HELP quorvana_rooms Rooms that exist now.\n# TYPE quorvana_rooms gauge\n";
  line("quorvana_rooms", "", rooms());
  text += "# HELP quorvana_events_received_total Room events accepted from clients.\n"
          "# TYPE quorvana_events_received_total counter\n";
  line("quorvana_events_received_total", "", counters_.sum(kEventsReceived));
  text += "# HELP quorvana_events_relayed_total Room event deliveries queued to recipients.\n"
          "# TYPE quorvana_events_relayed_total counter\n";
  line("quorvana_events_relayed_total", "", eventsRelayed());
  text += "# HELP quorvana_chat_messages_total Chat requests handled.\n# TYPE quorvana_chat_messages_total counter\n";
  line("quorvana_chat_messages_total", "", counters_.sum(kChatMessages));
  text += "# HELP quorvana_http_requests_total HTTP requests read.\n# TYPE quorvana_http_requests_total counter\n";
  line("quorvana_http_requests_total", "", counters_.sum(kHttpRequests));
  text += "# HELP quorvana_errors_total Errors by kind.\n# TYPE quorvana_errors_total counter\n";
  // The array is indexed by the ErrorKind value, so index 1 prints the label kind="refused". Kinds
  // still at zero are written too, so their series exist before the first error.
  for (std::size_t i = 0; i < errors_.size(); ++i) {
    std::string labels = "{kind=\"";
    labels += errorKindName(static_cast<ErrorKind>(i));
    labels += "\"}";
    line("quorvana_errors_total", labels, errors_[i].load());
  }
  requestLatency_.render(text, "quorvana_request_seconds", "Time from an HTTP request read to its answer written.");
  relayLatency_.render(text, "quorvana_relay_seconds",
                       "Time from a room event's arrival to its deliveries queued to every recipient.");
  renderProcessFigures(text);
  return text;
}

}  // namespace quorvana::server::net
