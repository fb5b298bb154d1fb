// What a member is sent while it does not read is framed as it is queued: events of every size
// coalesce into messages up to the batch limit, several messages go out in one write, and the
// member gets them all once and in order when it reads again.

#include <gtest/gtest.h>

#include <thread>

#include "net/TestClient.h"

namespace quorvana::testing {
namespace {

// Content sizes chosen so messages close on the batch limit at every header size: single
// short events (two-byte header), short and long mixed (four-byte header), and one event
// longer than the limit, which is a message of its own.
std::size_t contentBytes(int event) {
  static constexpr std::size_t kSizes[] = {1, 90, 130, 700, 2100, 5, 1400, 60, 125, 126};
  return kSizes[event % std::size(kSizes)];
}

TEST(WriteCoalescing, AMemberThatPausedReadingGetsEveryEventOnceInOrderAcrossManyMessagesPerWrite) {
  auto config = TestServer::shortTimeouts();
  config.writeBatchMax = 2000;
  config.messageRate = config.messageBurst = 1e6;
  TestServer server(config);
  auto paused = server.roomsClient("paused", false);
  auto sender = server.roomsClient("sender", false);
  paused->send(json{{"type", "createRoom"}, {"name", "c"}});
  ASSERT_FALSE(paused->waitFor("joined").is_null());
  sender->send(json{{"type", "joinRoom"}, {"name", "c"}});
  ASSERT_FALSE(sender->waitFor("joined").is_null());

  // Batches of events in one message each, so one pass queues many frames for "paused", which
  // reads nothing until all are sent.
  constexpr int kBatches = 40;
  constexpr int kPerBatch = 12;
  for (int batch = 0; batch < kBatches; ++batch) {
    std::string frame;
    for (int i = batch * kPerBatch; i < (batch + 1) * kPerBatch; ++i) {
      const std::string content = std::to_string(i) + ":" + std::string(contentBytes(i), 'x');
      frame += json{{"type", "raiseEvent"}, {"code", 50}, {"content", content}}.dump() + "\n";
    }
    sender->send(frame);
  }
  std::this_thread::sleep_for(300ms);

  int next = 0;
  while (next < kBatches * kPerBatch) {
    auto message = paused->next(5s);
    ASSERT_TRUE(message.has_value()) << "stopped after " << next << " events";
    if ((*message)["type"] != "event") continue;
    ASSERT_EQ((*message)["content"], std::to_string(next) + ":" + std::string(contentBytes(next), 'x'));
    ++next;
  }
  // Nothing more: each event came once.
  sender->send(json{{"type", "raiseEvent"}, {"code", 50}, {"content", "last"}});
  for (;;) {
    auto message = paused->next(5s);
    ASSERT_TRUE(message.has_value());
    if ((*message)["type"] != "event") continue;
    EXPECT_EQ((*message)["content"], "last");
    break;
  }
}

}  // namespace
}  // namespace quorvana::testing
