#pragma once
// Counters and gauges of the server, updated lock-free from any thread and rendered as
// Prometheus text for /metrics. What the relay counts per event goes to counters of the
// counting thread (its event loop's), summed when they are read.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/net/LatencyHistogram.h"
#include "server/net/ThreadCounters.h"

namespace quorvana::server::net {

// Kinds of error counted under quorvana_errors_total{kind="..."}.
enum class ErrorKind {
  BadMessage,      // unparsable or ill-typed client message
  Refused,         // a well-formed request the rules refused (full room, bad code...)
  AuthFailed,
  MessageTooBig,   // WebSocket message past the limit (closed 1009)
  BodyTooBig,      // HTTP body past the limit (413)
  BadHttp,         // unparsable HTTP request
  SlowConsumer,    // send queue overflow (closed 1008)
  Timeout,         // handshake, request, authentication or ping timeout
  Overloaded,      // backend queue full or connection limit reached
  BackendFailure,  // the backend threw or is missing
  RateLimited,     // a sender that kept on past its message budget (closed 1008)
  CodeGuessing,    // joins by name failed so often that a pause began
  Count
};

std::string_view errorKindName(ErrorKind kind);

enum class ConnectionKind { Http, Rooms, Chat, Count };

class Metrics {
 public:
  void connectionOpened(ConnectionKind kind) { connections_[index(kind)].fetch_add(1, std::memory_order_relaxed); }
  void connectionClosed(ConnectionKind kind) { connections_[index(kind)].fetch_sub(1, std::memory_order_relaxed); }
  void error(ErrorKind kind) { errors_[index(kind)].fetch_add(1, std::memory_order_relaxed); }
  // One relayed event counts once per recipient it was queued for.
  void eventsRelayed(std::uint64_t deliveries) { counters_.add(kEventsRelayed, deliveries); }
  void eventReceived() { counters_.add(kEventsReceived, 1); }
  void httpRequest() { counters_.add(kHttpRequests, 1); }
  void chatMessage() { counters_.add(kChatMessages, 1); }
  void setRooms(std::int64_t rooms) { rooms_.store(rooms, std::memory_order_relaxed); }
  // From a request read whole to its answer written (HTTP), and from an event's arrival to
  // its deliveries queued to every recipient (rooms).
  LatencyHistogram& requestLatency() { return requestLatency_; }
  LatencyHistogram& relayLatency() { return relayLatency_; }

  std::int64_t connections(ConnectionKind kind) const { return connections_[index(kind)].load(); }
  std::uint64_t errors(ErrorKind kind) const { return errors_[index(kind)].load(); }
  std::uint64_t eventsRelayed() const { return counters_.sum(kEventsRelayed); }
  std::int64_t rooms() const { return rooms_.load(); }

  std::string render() const;

 private:
  template <typename E>
  static constexpr std::size_t index(E e) {
    return static_cast<std::size_t>(e);
  }

  std::array<std::atomic<std::int64_t>, static_cast<std::size_t>(ConnectionKind::Count)> connections_{};
  std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(ErrorKind::Count)> errors_{};
  enum CounterSlot : std::size_t { kEventsRelayed, kEventsReceived, kHttpRequests, kChatMessages, kCounterSlots };
  ThreadCounters counters_{kCounterSlots};
  std::atomic<std::int64_t> rooms_{0};
  LatencyHistogram requestLatency_;
  LatencyHistogram relayLatency_;
};

}  // namespace quorvana::server::net
