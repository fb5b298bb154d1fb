/*
 * Builds the events that load clients send and accounts for each one as the other members of the
 * room receive it. A sequence number written at the front of an event's content leads the receiver
 * back to the sender's rings, where the send time and the receipts so far are kept. In flat mode
 * the last receipt of an event refills the sender's window, so deliveries drive further sends;
 * otherwise ticks do. Game rooms are handed to the refereed functions instead. prepare must have
 * sized a client's rings before it sends.
 */
#include "LoadTraffic.h"

#include "RefereedTraffic.h"

#include <chrono>
#include <random>

namespace quorvana::bench {
namespace {

constexpr std::uint64_t kMatchRing = 1024;  // a match client's events in flight at most

// The unsigned decimal number at the start of `text`, and how many digits it had.
std::uint64_t leadingNumber(std::string_view text, std::size_t& digits) {
  // Stops after 19 digits, since the largest such number still fits in 64 bits; no digits at all
  // gives 0.
  std::uint64_t value = 0;
  digits = 0;
  while (digits < text.size() && digits < 19 && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(text[digits] - '0');
    ++digits;
  }
  return value;
}

// Rounds up to a power of two, so that `& (size - 1)` can pick the slot: a window of 5 gives 8
// slots and mask 7.
std::uint64_t ringFor(std::uint64_t inFlight) {
  std::uint64_t size = 1;
  while (size < inFlight) size <<= 1;
  return size;
}

}  // namespace

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void LoadTraffic::prepare(LoadClient& client) const {
  const std::uint64_t size =
      settings_.mode == LoadMode::Flat ? ringFor(static_cast<std::uint64_t>(settings_.window)) : kMatchRing;
  client.ringMask = size - 1;
  client.sendTimes.assign(size, 0);
  client.receipts.assign(size, 0);
}

std::uint64_t LoadTraffic::owed(const LoadClient& client) {
  const auto others = static_cast<std::uint64_t>(client.room->members - 1);
  // With 4 members, 10 events sent and 27 receipts, 10 * 3 - 27 = 3 are owed. The client must have
  // a room.
  return client.sent * others - client.deliveries;
}

void LoadTraffic::appendEvent(LoadClient& client, std::string& text, int code, std::string_view body,
                              std::int64_t now) {
  // Incremented first, so numbers start at 1 and 0 can mean "no number found" in onEvent.
  const std::uint64_t seq = ++client.sent;
  client.sendTimes[seq & client.ringMask] = now;
  // Events of one message are separated by line breaks, so the caller must clear `text` before the
  // first.
  if (!text.empty()) text += '\n';
  text += "{\"type\":\"raiseEvent\",\"code\":";
  text += std::to_string(code);
  text += ",\"content\":\"";
  text += std::to_string(seq);
  text += body;
  text += "\"}";
}

void LoadTraffic::fillWindow(LoadClient& client, LoopState& state) const {
  static thread_local std::string text;
  const auto window = static_cast<std::uint64_t>(settings_.window);
  const auto batch = static_cast<std::uint64_t>(settings_.batch);
  // Sends whole batches only: with window 4 and batch 2, 3 events in flight wait until one more is
  // done. A batch larger than the window would never go out.
  if (client.gone || client.sent - client.done + batch > window) return;
  const std::int64_t now = nowNs();
  while (client.sent - client.done + batch <= window) {
    text.clear();
    for (std::uint64_t i = 0; i < batch; ++i) appendEvent(client, text, 51, ";2;1;3", now);
    client.ws.queueText(text);
  }
  state.markDirty(client);
}

void LoadTraffic::start(LoadClient& client, LoopState& state) const {
  if (settings_.game) return refereed::start(client, state, settings_);
  if (settings_.mode == LoadMode::Flat) fillWindow(client, state);
}

// One event of a human turn: the roll, the move, the hand-over to the next player.
void LoadTraffic::tick(LoadClient& client, LoopState& state) const {
  static thread_local std::mt19937 random{std::random_device{}()};
  static thread_local std::string text;
  if (settings_.game) return refereed::tick(client, state);
  if (client.gone) return;
  // One more event would reuse the ring slot of one still in flight, so the tick is counted as
  // skipped and turnStep stays put.
  if (client.sent - client.done >= kMatchRing) {
    ++state.figures.skippedTicks;
    return;
  }
  const std::string value = std::to_string(random() % 6 + 1);
  const std::string player = std::to_string(client.playerIndex);
  text.clear();
  const std::int64_t now = nowNs();
  switch (client.turnStep++ % 3) {
    case 0: appendEvent(client, text, 50, ";" + value + ";" + player, now); break;
    case 1: appendEvent(client, text, 51, ";" + std::to_string(random() % 4) + ";" + player + ";" + value, now); break;
    default: appendEvent(client, text, 172, ";" + player, now); break;
  }
  client.ws.queueText(text);
  state.markDirty(client);
}

void LoadTraffic::onText(LoadClient& receiver, std::string_view text, std::int64_t now, LoopState& state) const {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a line break `end` is npos, and substr then takes the whole rest as the last line.
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.rfind("{\"type\":\"event\"", 0) == 0) {
      if (settings_.game) {
        refereed::onEvent(receiver, line, now, state, control_.measuring.load(std::memory_order_relaxed), settings_);
      } else {
        onEvent(receiver, line, now, state);
      }
    } else if (line.rfind("{\"type\":\"error\"", 0) == 0) {
      if (state.figures.errors++ == 0) state.figures.firstError.assign(line.substr(0, 300));
    }
  }
}

// {"type":"event","code":51,"sender":2,"content":"17;2;1;3"}: read in place in the order the
// server writes the fields, searched for when a field is elsewhere.
void LoadTraffic::onEvent(LoadClient& receiver, std::string_view line, std::int64_t now, LoopState& state) const {
  LoadFigures& figures = state.figures;
  ++figures.delivered;
  constexpr std::string_view kCode = "{\"type\":\"event\",\"code\":";
  constexpr std::string_view kSender = ",\"sender\":";
  constexpr std::string_view kContent = ",\"content\":\"";
  auto numberAfter = [line](std::size_t& at, std::string_view key) -> std::uint64_t {
    // `at` moves past each field read, so the usual field order needs no search. A missing key
    // leaves npos, which callers must test before the next call, as compare would throw on it.
    if (line.compare(at, key.size(), key) != 0) {
      at = line.find(key);
      if (at == std::string_view::npos) return 0;
    }
    at += key.size();
    std::size_t digits = 0;
    const std::uint64_t value = leadingNumber(line.substr(at), digits);
    at += digits;
    return value;
  };
  std::size_t at = 0;
  // The code's value is not used; the call only moves `at` on to the sender field.
  numberAfter(at, kCode);
  const std::uint64_t actor = at == std::string_view::npos ? 0 : numberAfter(at, kSender);
  const std::uint64_t seq = at == std::string_view::npos ? 0 : numberAfter(at, kContent);
  LoadClient* sender = receiver.room && actor >= 1 && actor <= 16 ? receiver.room->byActor[actor] : nullptr;
  // Must come before the ring accesses: a sequence number beyond `sent` was never stamped.
  if (!sender || sender == &receiver || seq == 0 || seq > sender->sent) {
    ++figures.badEvents;
    return;
  }
  std::uint64_t& last = receiver.lastFrom[actor];
  if (seq != last + 1) ++figures.orderErrors;
  // Resuming from the number just seen makes a gap count once: 5, 7, 8 is one order error, not
  // two.
  last = seq;
  ++sender->deliveries;
  if (control_.measuring.load(std::memory_order_relaxed)) {
    figures.latency.add((now - sender->sendTimes[seq & sender->ringMask]) / 1000);
  }
  std::uint8_t& receipts = sender->receipts[seq & sender->ringMask];
  // In a room of 4 the third receipt completes the event. The slot is then zeroed for the later
  // event that will share it.
  if (++receipts < receiver.room->members - 1) return;
  receipts = 0;
  ++sender->done;
  // Once sending is off nothing is refilled, so the events in flight can drain.
  if (settings_.mode == LoadMode::Flat && control_.sending.load(std::memory_order_relaxed)) fillWindow(*sender, state);
}

}  // namespace quorvana::bench
