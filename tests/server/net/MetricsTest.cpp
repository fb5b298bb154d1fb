// /metrics through a real socket: the latency histograms fill as requests are answered and
// events relayed, and the process figures are there.
#include <gtest/gtest.h>

#include <regex>

#include "net/TestClient.h"

namespace quorvana::testing {
namespace {

std::string metricsText(TestServer& server) {
  RawSocket socket(server.port());
  socket.write("GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  bool closed = false;
  return socket.readAll(3s, closed);
}

// The value of the sample line that starts with `name` (labels included), -1 when absent.
double sample(const std::string& text, const std::string& name) {
  const auto at = text.find("\n" + name + " ");
  if (at == std::string::npos) return -1;
  return std::stod(text.substr(at + name.size() + 2));
}

TEST(Metrics, LatencyHistogramsFillAndProcessFiguresAreReported) {
  TestServer server;
  auto a = server.roomsClient("metrics-a", false);
  auto b = server.roomsClient("metrics-b", false);
  a->send(json{{"type", "createRoom"}, {"name", "m"}});
  ASSERT_FALSE(a->waitFor("joined").is_null());
  b->send(json{{"type", "joinRoom"}, {"name", "m"}});
  ASSERT_FALSE(b->waitFor("joined").is_null());
  for (int i = 0; i < 5; ++i) a->send(json{{"type", "raiseEvent"}, {"code", 50}, {"content", i}});
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(b->waitFor("event").is_null());

  metricsText(server);  // one request answered before the one that is read
  const std::string text = metricsText(server);
  ASSERT_NE(text.find("HTTP/1.1 200"), std::string::npos) << text;
  EXPECT_NE(text.find("# TYPE quorvana_request_seconds histogram"), std::string::npos);
  EXPECT_GE(sample(text, "quorvana_request_seconds_count"), 1);
  EXPECT_EQ(sample(text, "quorvana_request_seconds_bucket{le=\"+Inf\"}"), sample(text, "quorvana_request_seconds_count"));
  EXPECT_EQ(sample(text, "quorvana_relay_seconds_count"), 5) << "one per relayed event, however many recipients";
  // Buckets are cumulative.
  double previous = 0;
  for (const char* bound : {"0.0001", "0.001", "0.01", "0.1", "1", "10"}) {
    const double count = sample(text, std::string("quorvana_relay_seconds_bucket{le=\"") + bound + "\"}");
    EXPECT_GE(count, previous) << bound;
    previous = count;
  }
  EXPECT_GT(sample(text, "process_resident_memory_bytes"), 1e6);
  EXPECT_GE(sample(text, "process_open_fds"), 3);
  EXPECT_GE(sample(text, "process_cpu_seconds_total"), 0);
  EXPECT_GT(sample(text, "process_max_fds"), 0);
}

}  // namespace
}  // namespace quorvana::testing
