// The chat client: presence, status, channel and private messages through the real server;
// reconnecting with a growing pause, a fresh token after a refusal, friends registered again.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/net/LiveServer.h"
#include "platform/net/NetChatClient.h"
#include "platform/net/NetLoop.h"
#include "platform/net/ReconnectBackoff.h"
#include "platform/net/ScriptedPeer.h"

namespace quorvana {
namespace {

using Clock = std::chrono::steady_clock;

// What one client was told, one line per notification.
struct ChatTrace : ChatListener {
  // Kept in arrival order, so a test can wait for one exact line or compare the whole history with
  // an expected list.
  std::vector<std::string> lines;
  // Grows together with endTimes in onChatDisconnected, so endTimes[i] is the moment at which
  // ends[i] was told.
  std::vector<ChatDisconnect> ends;
  std::vector<Clock::time_point> endTimes;
  void onChatConnected() override { lines.push_back("connected"); }
  void onChatDisconnected(const ChatDisconnect& cause) override {
    ends.push_back(cause);
    endTimes.push_back(Clock::now());
    lines.push_back("disconnected");
  }
  // Records the first channel alone, which is enough for tests that subscribe to one; at(0) throws
  // if the list is empty.
  void onSubscribed(const std::vector<std::string>& channels) override { lines.push_back("subscribed " + channels.at(0)); }
  void onChannelMessage(const std::string& channel, const std::string& sender, const std::string& message) override {
    lines.push_back("channel " + channel + " " + sender + " " + message);
  }
  void onPrivateMessage(const std::string& sender, const std::string& target, const std::string& message) override {
    lines.push_back("private " + sender + ">" + target + " " + message);
  }
  void onStatusUpdate(const std::string& user, int status) override { lines.push_back("status " + user + " " + std::to_string(status)); }
  // Compares whole lines and removes nothing. A line from earlier in the test therefore still
  // satisfies a later wait, unless the lines are cleared in between.
  bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

// The member order matters: the client is built from loop and world, so both must be declared
// before it and outlive it.
struct ChatDevice {
  World world;
  HeadlessDriver driver{world, 0.01};
  NetLoop loop;
  NetChatClient client;
  ChatTrace trace;
  ChatDevice(const std::string& url, ReconnectPolicy policy = {}) : client(loop, world, url, policy) { client.addListener(&trace); }
  // The trace is declared after the client and so is destroyed before it; unregistering here keeps
  // the client from holding a pointer to a dead listener.
  ~ChatDevice() { client.removeListener(&trace); }
};

// Frames of every device until `done`; bounded in count (and so in time).
bool runUntil(const std::vector<ChatDevice*>& devices, const std::function<bool()>& done, int frames = 10000) {
  // The condition is tested before a frame is spent, so one that already holds costs no step. It
  // is called again for the result and should have no side effects.
  for (int i = 0; i < frames && !done(); ++i) {
    for (auto* device : devices) device->driver.step();
    // Real time has to pass for the sockets to make progress; 10000 frames of at least 1 ms allow
    // at least 10 s before the wait gives up.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

TEST(ReconnectBackoff, TheBoundDoublesUpToItsCapAndStartsAgainAfterASuccess) {
  // The second policy starts at 0.5 and is capped at 3: 0.5, 1, 2, and then 4 would exceed the
  // cap, so the bound stays at 3.
  const struct {
    ReconnectPolicy policy;
    std::vector<double> bounds;
  } cases[] = {
      {{}, {1, 2, 4, 8, 16, 32, 60, 60, 60}},
      {{0.5, 3}, {0.5, 1, 2, 3, 3}},
  };
  for (const auto& c : cases) {
    ReconnectBackoff backoff(c.policy);
    std::vector<double> bounds;
    for (std::size_t i = 0; i < c.bounds.size(); ++i) {
      // The bound is read before next(), because next() moves it on; the pause has to be compared
      // with the bound it was drawn under.
      bounds.push_back(backoff.bound());
      const double pause = backoff.next();
      EXPECT_GT(pause, 0.0);
      EXPECT_LE(pause, bounds.back());
    }
    // Exact comparison of doubles works here, since doubling small powers of two and cutting at a
    // whole number involves no rounding.
    EXPECT_EQ(bounds, c.bounds);
    backoff.reset();
    EXPECT_EQ(backoff.bound(), c.policy.first);
  }
}

// Clients that lost the server together must not come back together: the pauses of many
// clients at one step spread over their bound instead of landing on one value.
TEST(ReconnectBackoff, PausesOfManyClientsSpreadBelowTheBound) {
  // Both start at the far end of the range, so the first pause drawn replaces them.
  double shortest = 60.0;
  double longest = 0.0;
  for (int client = 0; client < 200; ++client) {
    // A new backoff per client means that only first pauses are compared, drawn under the same
    // bound of 2 s.
    ReconnectBackoff backoff({2.0, 60.0});
    const double pause = backoff.next();
    shortest = std::min(shortest, pause);
    longest = std::max(longest, pause);
  }
  // With pauses drawn evenly below 2 s, roughly a quarter fall under 0.5 and a quarter above 1.5,
  // so 200 draws missing either end is practically impossible.
  EXPECT_LT(shortest, 0.5);
  EXPECT_GT(longest, 1.5);
  EXPECT_LE(longest, 2.0);
}

class ChatThroughTheServer : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use a
  // server without a port.
  void SetUp() override { ASSERT_GT(server().port(), 0) << "quorvana-server did not start"; }
  static testing::LiveServer& server() { return testing::LiveServer::get(); }
  static std::string url() { return webSocketUrl(server().url(), "/chat"); }
  // The last value is null, so these settings offer no way to get a new token; the test of a
  // refused token sets refreshToken itself.
  static ChatConnectSettings settingsOf(const testing::LiveServer::Account& account) {
    return {"1.4", account.accountId, account.chatToken, nullptr};
  }
};

TEST_F(ChatThroughTheServer, FriendsSeeStatusAndGoingOfflineAndAPrivateMessageIsEchoedToItsSender) {
  const auto ann = server().guest("chat-ann");
  const auto bob = server().guest("chat-bob");
  ASSERT_TRUE(ann.ok() && bob.ok());
  const std::string& a = ann.accountId;
  const std::string& b = bob.accountId;

  ChatDevice annDevice(url());
  // Held by pointer so that the test can destroy and replace Bob's device midway while Ann's stays
  // connected.
  auto bobDevice = std::make_unique<ChatDevice>(url());
  ChatTrace& at = annDevice.trace;
  // A true result only means that the attempt has begun; the connection itself is reported through
  // the listener during later frames.
  ASSERT_TRUE(annDevice.client.connect(settingsOf(ann)));
  ASSERT_TRUE(runUntil({&annDevice}, [&] { return at.has("connected"); }));
  ASSERT_TRUE(annDevice.client.subscribe({"invitationsChannel"}));
  ASSERT_TRUE(runUntil({&annDevice}, [&] { return at.has("subscribed invitationsChannel"); }));
  EXPECT_TRUE(annDevice.client.setOnlineStatus(kChatStatusOnline));
  annDevice.client.addFriends({b});
  // Bob has not connected yet, so status 0 is the answer to the registration itself and not to a
  // change.
  ASSERT_TRUE(runUntil({&annDevice}, [&] { return at.has("status " + b + " 0"); })) << "registered while offline";

  ChatTrace& bt = bobDevice->trace;
  ASSERT_TRUE(bobDevice->client.connect(settingsOf(bob)));
  ASSERT_TRUE(runUntil({&annDevice, bobDevice.get()}, [&] { return bt.has("connected"); }));
  EXPECT_TRUE(bobDevice->client.setOnlineStatus(kChatStatusOnline));
  ASSERT_TRUE(runUntil({&annDevice, bobDevice.get()}, [&] { return at.has("status " + b + " 2"); }));
  EXPECT_TRUE(bobDevice->client.setOnlineStatus(7));
  ASSERT_TRUE(runUntil({&annDevice, bobDevice.get()}, [&] { return at.has("status " + b + " 7"); }));
  // Refused in the call through the return value, so there is nothing to wait for.
  EXPECT_FALSE(bobDevice->client.setOnlineStatus(256));

  const std::string invitation = "INVITE_TO_PLAY_PRIVATE;Ann;500;04711234";
  ASSERT_TRUE(annDevice.client.sendPrivateMessage(b, invitation));
  // The line names sender and target, so the same text is expected in both traces: as the delivery
  // at Bob and as the echo at Ann.
  const std::string delivered = "private " + a + ">" + b + " " + invitation;
  ASSERT_TRUE(runUntil({&annDevice, bobDevice.get()}, [&] { return bt.has(delivered) && at.has(delivered); }));

  ASSERT_TRUE(bobDevice->client.subscribe({"invitationsChannel"}));
  // Waiting for the confirmation puts the subscription before the publish; Bob must also receive
  // his own channel message.
  ASSERT_TRUE(runUntil({&annDevice, bobDevice.get()}, [&] { return bt.has("subscribed invitationsChannel"); }));
  ASSERT_TRUE(bobDevice->client.publish("invitationsChannel", "hello"));
  const std::string published = "channel invitationsChannel " + b + " hello";
  ASSERT_TRUE(runUntil({&annDevice, bobDevice.get()}, [&] { return at.has(published) && bt.has(published); }));

  // Bob leaves: his own client says so once, without a retry; Ann sees him offline.
  bobDevice->client.disconnect();
  ASSERT_TRUE(runUntil({&annDevice, bobDevice.get()}, [&] { return !bt.ends.empty() && at.has("status " + b + " 0"); }));
  EXPECT_EQ(bt.ends[0].cause, ChatDisconnectCause::ClientDisconnect);
  EXPECT_FALSE(bt.ends[0].willRetry);
  EXPECT_FALSE(bobDevice->client.connected());
  EXPECT_FALSE(bobDevice->client.sendPrivateMessage(a, "late")) << "not connected";

  // Bob again on a device whose connection just drops (no close): offline all the same.
  at.lines.clear();
  // The assignment destroys the old device and with it the trace bt refers to, so Bob's trace is
  // read through the pointer from here on. Ann's lines were cleared because has() would otherwise
  // find the earlier 2 and 0.
  bobDevice = std::make_unique<ChatDevice>(url());
  ASSERT_TRUE(bobDevice->client.connect(settingsOf(bob)));
  ASSERT_TRUE(runUntil({&annDevice, bobDevice.get()}, [&] { return bobDevice->trace.has("connected"); }));
  bobDevice->client.setOnlineStatus(kChatStatusOnline);
  ASSERT_TRUE(runUntil({&annDevice, bobDevice.get()}, [&] { return at.has("status " + b + " 2"); }));
  // The pointer is null afterwards, so only Ann's device may be stepped.
  bobDevice.reset();
  ASSERT_TRUE(runUntil({&annDevice}, [&] { return at.has("status " + b + " 0"); }));
}

TEST_F(ChatThroughTheServer, ARefusedTokenIsReplacedAfterAPauseAndTheFriendsAreRegisteredAgain) {
  const auto ann = server().guest("chat-refused");
  const auto friendAccount = server().guest("chat-refused-friend");
  ASSERT_TRUE(ann.ok() && friendAccount.ok());
  // Bounds of 0.05 s and at most 0.2 s keep the retries of this test short.
  ChatDevice device(url(), {0.05, 0.2});
  device.client.addFriends({friendAccount.accountId});  // held while not connected

  std::vector<Clock::time_point> asked;
  ChatConnectSettings settings = settingsOf(ann);
  settings.token = ann.chatToken + "forged";
  settings.refreshToken = [&](std::function<void(std::string)> done) {
    asked.push_back(Clock::now());
    // The request has already been recorded, so size 1 means the first one: it gets an empty
    // string, which counts as failure. The second gets the real token.
    done(asked.size() == 1 ? std::string() : ann.chatToken);  // the backend fails once
  };
  ASSERT_TRUE(device.client.connect(settings));
  // This status needs an accepted token and a registered friend, and addFriends was called just
  // once, before connecting; the client must have sent the registration by itself.
  ASSERT_TRUE(runUntil({&device}, [&] { return device.trace.has("status " + friendAccount.accountId + " 0"); }));

  ASSERT_EQ(device.trace.ends.size(), 1u);
  EXPECT_EQ(device.trace.ends[0].cause, ChatDisconnectCause::AuthenticationFailed);
  EXPECT_TRUE(device.trace.ends[0].willRetry);
  ASSERT_EQ(asked.size(), 2u);
  // The first bound equals the shortest pause, so this pause is 0.05 s; the 2 ms are slack for
  // when the two times are noted.
  EXPECT_GE(seconds(asked[0] - device.trace.endTimes[0]), 0.05 - 0.002) << "a pause before asking";
  // Pauses are drawn below a doubling bound, never shorter than 0.05 s (or the bound).
  EXPECT_GE(seconds(asked[1] - asked[0]), 0.05 - 0.002) << "a pause after a failed request too";
  // One attempt with the forged token and one with the real token; the empty answer between them
  // must not open a connection.
  EXPECT_EQ(device.client.attempts(), 2) << "no connection without a token";
  EXPECT_TRUE(device.client.connected());
}

TEST(NetChatClient, BadMessagesAreDroppedWithALogLineAndTheConnectionStays) {
  const std::vector<std::string> bad = {
      "{", R"({"type":"status","user":"u2","status":"2"})", R"({"type":"status","status":2})",
      R"({"type":"privateMessage","sender":"u2","message":"hi"})", R"({"type":"channelMessage","channel":1,"sender":"u2","message":"x"})",
      R"({"type":"subscribed","channels":"invitationsChannel"})", R"({"type":"whisper"})",
  };
  // Good and bad lines travel in one message. The valid status at the end is the marker: once it
  // arrives, the bad lines before it have been handled.
  std::string lines = R"({"type":"authenticated","userId":"u1"})";
  for (const auto& line : bad) lines += "\n" + line;
  lines += "\n" R"({"type":"status","user":"u2","status":2})";
  testing::ScriptedPeer peer({"<auth", lines});
  ChatDevice device(peer.url("/chat"));
  ASSERT_TRUE(device.client.connect({"1.4", "u1", "t", nullptr}));
  ASSERT_TRUE(runUntil({&device}, [&] { return device.trace.has("status u2 2"); }));
  // Comparing the whole trace also proves that no bad line reached the listener in any form.
  EXPECT_EQ(device.trace.lines, (std::vector<std::string>{"connected", "status u2 2"}));
  EXPECT_EQ(device.world.log().countContaining("dropped"), bad.size());
  EXPECT_TRUE(device.client.connected());
}

TEST(NetChatClient, AConnectionThatKeepsDroppingIsRetriedWithAGrowingPauseUntilDisconnect) {
  namespace asio = boost::asio;
  using tcp = asio::ip::tcp;
  asio::io_context context;
  tcp::acceptor acceptor(context, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const auto port = acceptor.local_endpoint().port();
  // Guards accepted, which the peer thread appends to while the test thread reads its size.
  std::mutex mutex;
  std::vector<Clock::time_point> accepted;
  std::atomic<bool> stopping{false};
  // The socket goes out of scope at the end of an iteration, which closes the connection before
  // any WebSocket handshake.
  std::thread peer([&] {
    for (;;) {  // every connection is closed at once, until the test knocks to stop it
      tcp::socket socket(context);
      boost::system::error_code ec;
      acceptor.accept(socket, ec);
      // Tested after accept returns, so the knocking connection is not counted.
      if (ec || stopping) return;
      std::lock_guard lock(mutex);
      accepted.push_back(Clock::now());
    }
  });
  auto acceptedCount = [&] {
    std::lock_guard lock(mutex);
    return accepted.size();
  };

  ChatDevice device("ws://127.0.0.1:" + std::to_string(port) + "/chat", {0.02, 0.08});
  ASSERT_TRUE(device.client.connect({"1.4", "u", "t", nullptr}));
  // Five accepted connections give the four gaps that are measured below.
  ASSERT_TRUE(runUntil({&device}, [&] { return acceptedCount() >= 5; }));
  device.client.disconnect();
  const std::size_t atDisconnect = acceptedCount();
  // The condition never holds, so all 150 frames run and the result is of no interest.
  runUntil({&device}, [] { return false; }, 150);  // about 0.15 s: longer than the longest pause
  EXPECT_LE(acceptedCount(), atDisconnect + 1) << "at most the attempt already under way";

  // Set before the knock: the thread sits in a blocking accept, so the connection wakes it and the
  // flag must already be visible then.
  stopping = true;
  {
    tcp::socket knock(context);
    boost::system::error_code ignored;
    knock.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ignored);
  }
  // After the join nobody else touches accepted, so it can be read below without the lock.
  peer.join();
  // Drawn below bounds of 0.02, 0.04, 0.08, 0.08 s and never shorter than 0.05 s or the bound.
  const double least[] = {0.02, 0.04, 0.05, 0.05};
  for (std::size_t i = 0; i < 4; ++i) {
    // Only a lower limit is checked, since connecting and noticing the close add to the gap.
    EXPECT_GE(seconds(accepted[i + 1] - accepted[i]), least[i] - 0.002) << "pause " << i;
  }
  ASSERT_GE(device.trace.ends.size(), 4u);
  // Written as i + 1 < size() to leave out the last entry, which belongs to disconnect().
  for (std::size_t i = 0; i + 1 < device.trace.ends.size(); ++i) {
    EXPECT_EQ(device.trace.ends[i].cause, ChatDisconnectCause::ConnectFailed);
    EXPECT_TRUE(device.trace.ends[i].willRetry);
  }
  EXPECT_EQ(device.trace.ends.back().cause, ChatDisconnectCause::ClientDisconnect);
}

}  // namespace
}  // namespace quorvana
