// referee_bench: what refereeing costs the room service per event, on one core. Honest
// four-player matches are played once through the referee (tests/server/referee's model
// devices); the events that reached the server are then replayed, each match into a fresh
// room:
//   relay     the room logic relays every event and the host writes each notice (no referee);
//   refereed  the referee checks every event first (rolls drawn with HMAC-SHA256, moves and
//             turn ends checked, state hashes compared), then the same writing.
// It prints ns per event for each, their ratio, and the bytes a refereed match holds.
//
//   referee_bench [--matches N] [--repeats R]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RefereeTable.h"
#include "server/net/RoomsWire.h"
#include "server/referee/MatchReferee.h"

namespace {

using namespace quorvana::server;
using Clock = std::chrono::steady_clock;

struct Match {
  std::vector<referee::test::ServerEvent> events;
  std::vector<int> draws;  // draw n - 1 -> value, so a replay rolls what was played
};

rooms::Room freshRoom() {
  static const rooms::RoomLimits limits;
  rooms::RoomOptions options;
  options.maxPlayers = 4;
  options.customProperties["m"] = std::string("ClassicFourPlayer500");
  options.customProperties["fp"] = std::int32_t{0};
  rooms::Room room("a1b2c3d4e5f60718", options, limits);
  rooms::Outbox out;
  for (int i = 0; i < 4; ++i) {
    room.join(static_cast<rooms::PeerId>(i + 1), std::string(1, static_cast<char>('A' + i)) + "0F0F0F0F0F0F0F0", out, i == 0);
  }
  return room;
}

std::size_t written = 0;  // keeps the writing from being optimised away

void writeAll(rooms::Outbox& out) {
  for (const auto& delivery : out) written += net::writeNotice(delivery.notice).size() * delivery.recipients.size();
  out.clear();
}

// Nanoseconds per event of replaying every match once.
double replay(const std::vector<Match>& matches, bool refereed, std::size_t& events, std::size_t& heldBytes) {
  events = 0;
  heldBytes = 0;
  const auto start = Clock::now();
  for (const Match& match : matches) {
    rooms::Room room = freshRoom();
    referee::MatchReferee judge;
    judge.setDrawHook([&match](std::uint64_t n, int, int value) {
      return n - 1 < match.draws.size() ? match.draws[n - 1] : value;
    });
    rooms::Outbox out;
    const auto now = Clock::now();
    for (const auto& event : match.events) {
      if (refereed && judge.onEvent(room, event.peer, event.code, event.content, out, now) ==
                          referee::MatchReferee::Fate::Handled) {
        writeAll(out);
        continue;
      }
      room.raiseEvent(event.peer, event.code, event.content, out);
      writeAll(out);
    }
    events += match.events.size();
    heldBytes = std::max(heldBytes, sizeof(judge) + judge.heldBytes());
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(events);
}

}  // namespace

int main(int argc, char** argv) {
  int matchCount = 200, repeats = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--matches")) matchCount = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--repeats")) repeats = std::max(1, std::atoi(argv[i + 1]));
  }
  std::vector<Match> matches;
  std::size_t refused = 0;
  for (int m = 0; m < matchCount; ++m) {
    referee::test::RefereeTable table(4, 0, "Classic", static_cast<std::uint32_t>(m + 1));
    table.start();
    table.run();
    Match match;
    match.events = table.serverTrace();
    for (const auto& draw : table.referee().record().draws) match.draws.push_back(draw.value);
    for (int d = 0; d < table.devices(); ++d) refused += table.device(d).refusals.size();
    matches.push_back(std::move(match));
  }
  std::size_t events = 0, held = 0;
  std::vector<double> relay, refereed;
  for (int r = 0; r < repeats; ++r) {
    relay.push_back(replay(matches, false, events, held));
    refereed.push_back(replay(matches, true, events, held));
  }
  std::sort(relay.begin(), relay.end());
  std::sort(refereed.begin(), refereed.end());
  const double a = relay[relay.size() / 2], b = refereed[refereed.size() / 2];
  std::printf("matches %d, events per match %.0f, refused in the recording %zu\n", matchCount,
              static_cast<double>(events) / matchCount, refused);
  std::printf("%-10s %12s %12s\n", "", "ns/event", "events/s");
  std::printf("%-10s %12.0f %12.0f\n", "relay", a, 1e9 / a);
  std::printf("%-10s %12.0f %12.0f\n", "refereed", b, 1e9 / b);
  std::printf("referee cost per checked event: %.0f ns; refereed/relay events/s: %.3f\n", b - a, a / b);
  std::printf("bytes held by a refereed match at its end: %zu (sizeof %zu)\n", held, sizeof(referee::MatchReferee));
  // One draw of the dice stream alone (HMAC-SHA256 and the rejection).
  const quorvana::fairdice::DiceStream stream(quorvana::fairdice::drawSeed(), "1",
                                              {std::string(32, 'a'), std::string(32, 'b'), std::string(32, 'c'), std::string(32, 'd')});
  int sum = 0;
  const auto start = Clock::now();
  for (std::uint64_t n = 1; n <= 200000; ++n) sum += stream.at(n, 6);
  std::printf("one draw: %.0f ns\n", std::chrono::duration<double, std::nano>(Clock::now() - start).count() / 200000.0);
  written += static_cast<std::size_t>(sum);
  return written == 0 ? 1 : 0;
}
