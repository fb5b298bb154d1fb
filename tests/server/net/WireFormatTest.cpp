// The bytes the relay reads and writes by hand: WebSocket frames of clients (masked, checked
// for what the protocol forbids), UTF-8 of text messages, the handshake's accept key, and the
// plain form of raiseEvent that skips the JSON document (anything else must fall back, so the
// general reader answers it as before). Both paths of an event, the plain one and the general
// one, write the same bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/net/EventLoop.h"
#include "server/net/LoopFrame.h"
#include "server/net/Metrics.h"
#include "server/net/RoomHost.h"
#include "server/net/RoomsWire.h"
#include "server/net/WsFrameReader.h"
#include "server/net/WsFraming.h"

namespace quorvana::testing {
namespace {

using namespace quorvana::server::net;

// Takes numbers instead of a string literal, so zero bytes stay in the result and values above
// 127, such as 0x81, need no cast at the call.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(WsFraming, ClientHeadersAreReadOrRefused) {
  struct Case {
    std::string header;
    ws::HeaderResult result;
    // Compared only for Complete; the other rows carry 0 as a filler.
    std::uint64_t payload;
  };
  // The second byte holds the mask bit 0x80 and a seven-bit length: 0x85 is masked with 5 bytes of
  // payload. A length of 126 (0xfe) means two more length bytes, high byte first, so 0x40 0x01
  // gives 16385; 127 (0xff) means eight, whose top bit must be clear. The four mask bytes come
  // last.
  const Case cases[] = {
      {bytes({0x81, 0x85, 1, 2, 3, 4}), ws::HeaderResult::Complete, 5},
      {bytes({0x81, 0x85, 1, 2, 3}), ws::HeaderResult::NeedMore, 0},                 // mask cut short
      {bytes({0x81, 0x05}), ws::HeaderResult::ProtocolError, 0},                     // not masked
      {bytes({0xc1, 0x85, 1, 2, 3, 4}), ws::HeaderResult::ProtocolError, 0},         // reserved bit
      {bytes({0x83, 0x85, 1, 2, 3, 4}), ws::HeaderResult::ProtocolError, 0},         // unknown opcode
      {bytes({0x09, 0x80, 1, 2, 3, 4}), ws::HeaderResult::ProtocolError, 0},         // fragmented ping
      {bytes({0x89, 0xfe, 0, 126, 1, 2, 3, 4}), ws::HeaderResult::ProtocolError, 0}, // long ping
      {bytes({0x81, 0xfe, 0, 125, 1, 2, 3, 4}), ws::HeaderResult::ProtocolError, 0}, // not shortest
      {bytes({0x81, 0xfe, 0x40, 0x01, 1, 2, 3, 4}), ws::HeaderResult::Complete, 16385},
      {bytes({0x81, 0xff, 0x80, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}), ws::HeaderResult::ProtocolError, 0},
  };
  for (const auto& c : cases) {
    ws::FrameHeader header;
    // PrintToString escapes the raw bytes, so a failing row can be read in the output.
    EXPECT_EQ(ws::readHeader(c.header, header), c.result) << ::testing::PrintToString(c.header);
    if (c.result == ws::HeaderResult::Complete) {
      EXPECT_EQ(header.payloadBytes, c.payload);
    }
  }
}

TEST(WsFraming, UnmaskingInPiecesMatchesUnmaskingWhole) {
  const std::uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
  std::string text = "the quick brown fox jumps over the lazy dog";
  std::string whole = text, pieces = text;
  ws::unmask(whole.data(), whole.size(), mask);
  ws::unmask(pieces.data(), 7, mask);
  // The mask repeats every four bytes of the payload, so the second piece must say that it begins
  // at byte 7: its first byte takes mask[3], not mask[0]. A cut at a multiple of four would not
  // show a lost offset.
  ws::unmask(pieces.data() + 7, pieces.size() - 7, mask, 7);
  EXPECT_EQ(whole, pieces);
  // Masking is an XOR, so a second pass with the same mask restores the text.
  ws::unmask(whole.data(), whole.size(), mask);
  EXPECT_EQ(whole, text);
}

// A client frame as a browser sends it: masked, with `payload`.
std::string clientFrame(int opcode, const std::string& payload, bool fin = true) {
  const std::uint8_t mask[4] = {0x37, 0xfa, 0x21, 0x3d};
  std::string frame;
  frame += static_cast<char>((fin ? 0x80 : 0) | opcode);
  if (payload.size() < 126) {
    frame += static_cast<char>(0x80 | payload.size());
  } else {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>(payload.size() >> 8);
    frame += static_cast<char>(payload.size() & 0xff);
  }
  frame.append(reinterpret_cast<const char*>(mask), 4);
  for (std::size_t i = 0; i < payload.size(); ++i) frame += static_cast<char>(payload[i] ^ mask[i % 4]);
  return frame;
}

// What a reader makes of `stream` handed over `cut` bytes at a time: one line per message or
// control frame, and the fault it stopped at.
std::vector<std::string> readCut(const std::string& stream, std::size_t cut, std::size_t messageMax = 1024) {
  std::string bytes = stream;
  ws::FrameReader reader;
  std::vector<std::string> seen;
  for (std::size_t at = 0; at < bytes.size(); at += cut) {
    const auto stop = reader.consume(
        bytes.data() + at, std::min(cut, bytes.size() - at), messageMax,
        [&](bool text, std::string_view message) {
          seen.push_back((text ? "text " : "binary ") + std::string(message));
          return true;
        },
        [&](ws::Opcode opcode, std::string_view payload) {
          seen.push_back("control " + std::to_string(static_cast<int>(opcode)) + " " + std::string(payload));
          return true;
        });
    if (stop == ws::ReadStop::ProtocolError) seen.push_back("protocol error");
    if (stop == ws::ReadStop::TooBig) seen.push_back("too big");
  }
  return seen;
}

// The failing-stream test of the framing: a socket may hand over any number of bytes at a time,
// so the stream is read cut at every byte count from 1 to its whole length, and each reading
// must see what the whole one sees.
TEST(WsFraming, AStreamCutAtEveryByteCountReadsAsWhole) {
  const std::string stream = clientFrame(1, R"({"type":"raiseEvent","code":51,"content":"2;1;3"})") +
                             clientFrame(1, "first half, ", false) + clientFrame(9, "ping between") +
                             clientFrame(0, std::string(200, 'x')) + clientFrame(2, "\x01\x02") +
                             clientFrame(10, "") + clientFrame(8, "\x03\xe8" "bye");
  const auto whole = readCut(stream, stream.size());
  ASSERT_EQ(whole.size(), 6u);
  EXPECT_EQ(whole[1], "control 9 ping between");
  EXPECT_EQ(whole[2], "text first half, " + std::string(200, 'x'));
  for (std::size_t cut = 1; cut < stream.size(); ++cut) ASSERT_EQ(readCut(stream, cut), whole) << "cut at " << cut;

  // A fault is found at the same frame, however the bytes come: an unmasked frame, and a
  // message past the limit (found from its header, before its payload is in).
  const std::string broken = clientFrame(1, "fine") + std::string("\x81\x03" "abc", 5) + clientFrame(1, "never");
  const std::string big = clientFrame(1, "fine") + clientFrame(1, std::string(300, 'y')) + clientFrame(1, "never");
  for (std::size_t cut : {std::size_t{1}, std::size_t{3}, std::size_t{7}, broken.size()}) {
    EXPECT_EQ(readCut(broken, cut), (std::vector<std::string>{"text fine", "protocol error"})) << cut;
    EXPECT_EQ(readCut(big, cut, 256), (std::vector<std::string>{"text fine", "too big"})) << cut;
  }
}

TEST(WsFraming, ServerHeadersUseTheShortestLength) {
  char header[ws::kMaxHeaderBytes];
  // Up to 125 fits the second byte; 126 needs two more bytes, and 70000, above 65535, needs eight.
  // Server frames carry no mask, which would add four.
  EXPECT_EQ(ws::writeHeader(header, ws::Opcode::Text, 125), 2u);
  EXPECT_EQ(ws::writeHeader(header, ws::Opcode::Text, 126), 4u);
  EXPECT_EQ(ws::writeHeader(header, ws::Opcode::Text, 70000), 10u);
  // The cast matters where char is signed: 0x81 would compare as -127. The value is the
  // final-frame bit 0x80 with the text opcode 1.
  EXPECT_EQ(static_cast<unsigned char>(header[0]), 0x81);
}

TEST(WsFraming, Utf8IsCheckedLikeTheProtocolWants) {
  EXPECT_TRUE(ws::validUtf8("plain ascii, long enough for the fast path"));
  // Mixes sequences of two, three and four bytes with ASCII.
  EXPECT_TRUE(ws::validUtf8("\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2"));
  EXPECT_FALSE(ws::validUtf8("\xff\xfe{}"));
  // These two bytes would decode to 0x2f, which fits in one byte.
  EXPECT_FALSE(ws::validUtf8("\xc0\xaf"));          // overlong
  EXPECT_FALSE(ws::validUtf8("\xed\xa0\x80"));      // a surrogate
  EXPECT_FALSE(ws::validUtf8("abc\xe2\x82"));       // cut off
  // Decodes to 0x110000, the first value past the limit.
  EXPECT_FALSE(ws::validUtf8("\xf4\x90\x80\x80"));  // past U+10FFFF
}

TEST(WsFraming, TheAcceptKeyAnswersTheClientsKey) {
  // The key goes into the SHA-1 hash as the text that was sent, not base64-decoded first.
  EXPECT_EQ(ws::acceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(RoomsWire, OnlyThePlainRaiseEventSkipsTheDocument) {
  struct Case {
    const char* line;
    bool plain;
    const char* content;
    std::int64_t code;
  };
  const Case cases[] = {
      {R"({"type":"raiseEvent","code":51,"content":"2;1;3"})", true, R"("2;1;3")", 51},
      {R"( { "content" : -7 , "code" : 0 , "type" : "raiseEvent" } )", true, "-7", 0},
      {R"({"type":"raiseEvent","code":172})", true, "null", 172},
      {R"({"type":"raiseEvent","code":5,"content":null})", true, "null", 5},
      {R"({"type":"raiseEvent","code":500,"content":1})", true, "1", 500},  // the range is checked later
      {R"({"type":"raiseEvent","code":5,"content":"a\"b"})", false, "", 0},   // escapes
      {R"({"type":"raiseEvent","code":5,"content":2147483648})", false, "", 0},
      {R"({"type":"raiseEvent","code":999999999999999999,"content":1})", true, "1", 999999999999999999},
      {R"({"type":"raiseEvent","code":99999999999999999999,"content":1})", false, "", 0},   // 20 digits
      {R"({"type":"raiseEvent","code":-9999999999999999999})", false, "", 0},               // 19 digits
      {R"({"type":"raiseEvent","code":5,"content":9999999999999999999})", false, "", 0},
      {R"({"type":"raiseEvent","code":5,"content":-0})", false, "", 0},
      {R"({"type":"raiseEvent","code":5.0})", false, "", 0},
      {R"({"type":"raiseEvent","code":"5"})", false, "", 0},
      {R"({"type":"raiseEvent","code":05})", false, "", 0},
      {R"({"type":"raiseEvent","code":5,"content":{}})", false, "", 0},
      {R"({"type":"raiseEvent","code":5,"content":true})", false, "", 0},
      {R"({"type":"raiseEvent","code":5,"extra":1})", false, "", 0},
      {R"({"type":"raiseEvent","code":5,"code":6})", false, "", 0},
      {R"({"type":"joinRoom","name":"x"})", false, "", 0},
      {R"({"code":5})", false, "", 0},
      {R"({"type":"raiseEvent","code":5} x)", false, "", 0},
      {R"({"type":"raiseEvent","code":5)", false, "", 0},
  };
  for (const auto& c : cases) {
    PlainEvent event;
    ASSERT_EQ(readPlainEvent(c.line, event), c.plain) << c.line;
    if (!c.plain) continue;
    EXPECT_EQ(event.content, c.content) << c.line;
    EXPECT_EQ(event.code, c.code) << c.line;
    // The general path answers the same line the same way.
    const server::rooms::RoomLimits limits;
    int code = 0;
    server::rooms::EventContent content;
    EXPECT_EQ(readRaiseEvent(nlohmann::json::parse(c.line), limits, code, content), checkPlainEvent(event, limits))
        << c.line;
  }
}

// A member's connection that keeps what it was sent, on either send.
class RecordingConnection : public Connection {
 public:
  explicit RecordingConnection(EventLoop& loop) : loop_(loop) {}
  std::uint64_t id() const override { return 1; }
  const std::string& remoteAddress() const override { return address_; }
  void send(Frame frame) override { sent.push_back(*frame); }
  void close(CloseCode, std::string_view) override {}
  void authenticated() override {}
  void post(std::function<void()> work) override { work(); }
  EventLoop& loop() const override { return loop_; }
  std::chrono::steady_clock::time_point lastRead() const override { return {}; }
  void sendOnLoop(const FrameRef& frame) override { sent.emplace_back(frame.view()); }
  void moveTo(EventLoop&) override {}

  std::vector<std::string> sent;

 private:
  EventLoop& loop_;
  std::string address_ = "127.0.0.1";
};

TEST(RoomsWire, APlainEventIsRelayedInTheSameBytesByBothPaths) {
  EventLoop loop(0, std::chrono::milliseconds(1000));
  Metrics metrics;
  RoomHost host(loop, "room", server::rooms::RoomOptions{}, server::rooms::RoomLimits{}, "1.0");
  auto receiver = std::make_shared<RecordingConnection>(loop);
  server::rooms::Outbox joins;
  ASSERT_EQ(host.room.join(1, "ann", joins, true), server::rooms::RoomError::None);
  ASSERT_EQ(host.room.join(2, "bob", joins), server::rooms::RoomError::None);
  host.members = {{1, std::make_shared<RecordingConnection>(loop)}, {2, receiver}};
  for (const char* line : {R"({"type":"raiseEvent","code":51,"content":"2;1;3"})",
                           R"( { "content" : -2147483648 , "code" : 0 , "type" : "raiseEvent" } )",
                           R"({"type":"raiseEvent","code":199,"content":2147483647})",
                           R"({"type":"raiseEvent","code":172})", R"({"type":"raiseEvent","code":5,"content":null})",
                           R"({"type":"raiseEvent","code":7,"content":""})",
                           "{\"type\":\"raiseEvent\",\"code\":8,\"content\":\"caf\xc3\xa9 / <b> \x7f ~\"}"}) {
    // The plain path, as the session's hot path takes it.
    PlainEvent plain;
    ASSERT_TRUE(readPlainEvent(line, plain)) << line;
    host.relay(1, static_cast<int>(plain.code), plain.content, metrics);
    // The general path: the document, its content read as a room value, the room's notice.
    const auto message = nlohmann::json::parse(line);
    server::rooms::EventContent content;
    if (auto it = message.find("content"); it != message.end()) {
      ASSERT_TRUE(readValue(*it, content)) << line;
    }
    server::rooms::Outbox out;
    ASSERT_EQ(host.room.raiseEvent(1, message["code"].get<int>(), content, out), server::rooms::RoomError::None);
    host.deliver(out, metrics);
    ASSERT_EQ(receiver->sent.size(), 2u) << line;
    EXPECT_EQ(receiver->sent[0], receiver->sent[1]) << line;
    receiver->sent.clear();
  }
  EXPECT_EQ(metrics.eventsRelayed(), 14u) << "each path counts its one recipient";
}

}  // namespace
}  // namespace quorvana::testing
