// replay_bench: how large a match record is and how fast a replay starts. Matches of every
// variant are played by the referee's honest model devices and recorded; for each it measures
// the compact form (raw and as stored, deflated when smaller), the JSON file, and the time
// from the stored bytes to the viewer's first frame: decoding, playing the steps on the rules
// core, and building the viewer's scene (headless) with its dice check.
//
//   replay_bench [--matches N]    (N per variant, default 10)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "RefereeTable.h"
#include "platform/core/World.h"
#include "replay/ReplayCodec.h"
#include "replay/ReplayTimeline.h"
#include "replay/ReplayViewer.h"
#include "scenes/replay/ReplayScene.h"

namespace {

using namespace quorvana;
using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Figures {
  std::vector<double> steps, raw, stored, json, decode, timeline, viewer;
};

double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}
double most(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  int matches = 10;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--matches") == 0) matches = std::max(1, std::atoi(argv[i + 1]));
  struct Seating {
    int humans, bots;
  };
  const Seating seatings[] = {{2, 0}, {2, 2}, {4, 0}, {1, 3}, {3, 0}};
  std::printf("| variant | matches | steps | compact raw (B) | stored (B) | JSON file (B) | decode (us) | play on the rules core (us) | viewer's first frame (us) |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  std::uint32_t seed = 1000;
  for (const char* variant : {"Classic", "Master", "Quick", "Arrow"}) {
    Figures f;
    for (int m = 0; m < matches; ++m, ++seed) {
      const Seating s = seatings[m % 5];
      server::referee::test::RefereeTable table(s.humans, s.bots, variant, seed);
      std::optional<replay::MatchReplay> record;
      table.referee().setRecorder([&](replay::MatchReplay r) { record = std::move(r); });
      table.start();
      table.run();
      if (!record) continue;
      const std::string stored = replay::encodeCompact(*record);
      std::string why;
      const auto t0 = Clock::now();
      auto decoded = replay::decodeCompact(stored, why);
      const auto t1 = Clock::now();
      auto timeline = replay::ReplayTimeline::build(*decoded, why);
      const auto t2 = Clock::now();
      World world;
      registerReplayScene(world);
      const auto t3 = Clock::now();
      openReplay(world, *decoded, {});
      world.frame(0.0);
      const auto t4 = Clock::now();
      if (!timeline || !ReplayViewer::find(world)) {
        std::fprintf(stderr, "replay_bench: a record did not replay: %s\n", why.c_str());
        return 1;
      }
      // The raw form: what the compact form holds before it is deflated.
      std::size_t raw = stored.size();
      if (stored.size() > 3 && stored[3] == 1) {
        std::uint64_t size = 0;
        for (std::size_t i = 4, shift = 0; i < stored.size(); ++i, shift += 7) {
          size |= static_cast<std::uint64_t>(stored[i] & 0x7f) << shift;
          if (!(stored[i] & 0x80)) break;
        }
        raw = size + 4;
      }
      f.steps.push_back(static_cast<double>(record->steps.size()));
      f.raw.push_back(static_cast<double>(raw));
      f.stored.push_back(static_cast<double>(stored.size()));
      f.json.push_back(static_cast<double>(replay::writeReplayJson(*record).size()));
      f.decode.push_back(microseconds(t1 - t0));
      f.timeline.push_back(microseconds(t2 - t1));
      f.viewer.push_back(microseconds(t4 - t3) + microseconds(t2 - t0));
    }
    std::printf("| %s | %zu | %.0f (max %.0f) | %.0f | %.0f (max %.0f) | %.0f | %.0f | %.0f | %.0f (max %.0f) |\n", variant, f.steps.size(),
                mean(f.steps), most(f.steps), mean(f.raw), mean(f.stored), most(f.stored), mean(f.json), mean(f.decode), mean(f.timeline),
                mean(f.viewer), most(f.viewer));
  }
  return 0;
}
