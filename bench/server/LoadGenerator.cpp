// qs_load: load generator for quorvana-server's room service. Opens R rooms x M clients
// (or N idle clients), plays either the event pattern of real matches or a flat-out flood
// for a bounded time, and prints connections, delivered events per second, delivery
// latency (p50/p99/max), and the server's CPU seconds and memory read from /proc.
//
//   qs_load --spawn build/rel/server/app/quorvana-server --server-threads 1 --mode flat --rooms 250
//   qs_load --port 8470 --pid 4242 --key-file DATA/token.key --mode match --rooms 1000
//
// Modes:
//   match  each client raises one event per --interval-ms, cycling through a turn: DiceRoll
//          (50, "3;1"), PawnMove (51, "2;1;3"), NextPlayerTurn (172, its player index);
//   flat   each client sends as fast as the server delivers, one event per message as a
//          match sends them (--batch N: N events per message, a batched load), at most
//          --window of its events not yet delivered to every other member;
//   idle   --connections clients authenticate and stay idle; prints server memory per client.
//
// With --nodes N (and --spawn) it starts a throwaway redis-server and N servers sharing it as
// their lobby: room k is created on node k % N, and every other member first asks its own
// node (client i: node i % N) for the room and follows the redirect to the room's node, as
// clients do. The figures are then those of all nodes together.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include <CLI/CLI.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "ServerProcess.h"
#include "server/common/ServiceTokens.h"
#include "support/RedisServer.h"

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

namespace quorvana::bench {
namespace {

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Delivery latency, one histogram per client thread, merged at the end: 1 us buckets up to
// 100 ms, then 1 ms buckets up to 10 s (beyond that counts as 10 s).
struct Histogram {
  static constexpr std::int64_t kFineUs = 100000;
  static constexpr std::int64_t kCoarseMs = 10000;
  std::vector<std::uint64_t> buckets = std::vector<std::uint64_t>(kFineUs + kCoarseMs + 1, 0);
  std::uint64_t count = 0;
  std::int64_t maxUs = 0;
  static std::size_t bucket(std::int64_t us) {
    if (us < kFineUs) return static_cast<std::size_t>(std::max<std::int64_t>(us, 0));
    return static_cast<std::size_t>(kFineUs + std::min(us / 1000, kCoarseMs));
  }
  static double bucketUs(std::size_t index) {
    auto i = static_cast<std::int64_t>(index);
    return static_cast<double>(i < kFineUs ? i : (i - kFineUs) * 1000);
  }
  void add(std::int64_t us) {
    ++buckets[bucket(us)];
    ++count;
    maxUs = std::max(maxUs, us);
  }
  double percentile(double p) const {
    std::uint64_t wanted = static_cast<std::uint64_t>(p * static_cast<double>(count));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
      seen += buckets[i];
      if (seen > wanted) return bucketUs(i);
    }
    return static_cast<double>(maxUs);
  }
};

std::mutex histogramsMutex;
std::vector<std::unique_ptr<Histogram>> histograms;
thread_local Histogram* localHistogram = nullptr;
std::atomic<bool> measuring{false};
std::atomic<bool> stopping{false};

Histogram& histogram() {
  if (!localHistogram) {
    std::lock_guard lock(histogramsMutex);
    histograms.push_back(std::make_unique<Histogram>());
    localHistogram = histograms.back().get();
  }
  return *localHistogram;
}

struct Options {
  std::string host = "127.0.0.1";
  unsigned short port = 0;
  std::string spawn;
  int pid = 0;
  std::string keyFile;
  std::string mode = "match";
  int rooms = 100;
  int members = 4;
  int connections = 1000;
  double duration = 10;
  int clientThreads = 4;
  int serverThreads = 0;
  int intervalMs = 1000;
  int batch = 1;  // one event per WebSocket message, as a match sends them
  int window = 40;
  int nodes = 1;
};

std::vector<unsigned short> nodePorts;  // the room servers; options.port alone without --nodes

constexpr std::size_t kRing = 1 << 16;  // send times kept per client (window stays far below)

struct Room;

struct Client {
  explicit Client(asio::io_context& io) : ws(asio::make_strand(io)), timer(ws.get_executor()), sendTimes(kRing) {}

  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
  asio::steady_timer timer;
  Room* room = nullptr;
  int actor = 0;
  int playerIndex = 0;
  std::vector<std::atomic<std::int64_t>> sendTimes;
  std::uint64_t sent = 0;
  std::atomic<std::uint64_t> delivered{0};  // deliveries of this client's events, counted by receivers
  std::atomic<bool> blocked{false};
  std::array<std::uint64_t, 17> receivedFrom{};  // per sender actor
  std::string frame;
  int turnStep = 0;
};

struct Room {
  std::array<Client*, 17> byActor{};
  int members = 0;
};

Options options;

long field(std::string_view line, std::string_view key) {
  auto at = line.find(key);
  return at == std::string_view::npos ? -1 : std::strtol(line.data() + at + key.size(), nullptr, 10);
}

void sendFlat(Client& client);

std::uint64_t outstanding(const Client& client) {
  const std::uint64_t others = static_cast<std::uint64_t>(client.room->members - 1);
  return client.sent * others - std::min(client.sent * others, client.delivered.load(std::memory_order_relaxed));
}

// Reads forever; every relayed event is timed against its sender's send time.
void readLoop(Client& client) {
  client.ws.async_read(client.buffer, [&client](beast::error_code ec, std::size_t) {
    if (ec) return;
    auto data = client.buffer.data();
    std::string_view text(static_cast<const char*>(data.data()), data.size());
    Histogram& h = histogram();
    const std::int64_t now = nowNs();
    while (!text.empty()) {
      auto end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
      if (line.find("\"type\":\"event\"") == std::string_view::npos) continue;
      long actor = field(line, "\"sender\":");
      if (actor < 1 || actor > 16 || !client.room->byActor[static_cast<std::size_t>(actor)]) continue;
      Client& sender = *client.room->byActor[static_cast<std::size_t>(actor)];
      std::uint64_t k = client.receivedFrom[static_cast<std::size_t>(actor)]++;
      std::int64_t sentAt = sender.sendTimes[k % kRing].load(std::memory_order_relaxed);
      if (measuring.load(std::memory_order_relaxed) && sentAt > 0) h.add((now - sentAt) / 1000);
      sender.delivered.fetch_add(1, std::memory_order_relaxed);
      if (sender.blocked.load(std::memory_order_relaxed) &&
          outstanding(sender) <= static_cast<std::uint64_t>(options.window / 2) * (sender.room->members - 1) &&
          sender.blocked.exchange(false)) {
        asio::post(sender.ws.get_executor(), [&sender] { sendFlat(sender); });
      }
    }
    client.buffer.consume(client.buffer.size());
    readLoop(client);
  });
}

void appendEvent(Client& client, int code, const std::string& content) {
  if (!client.frame.empty()) client.frame += '\n';
  client.frame += "{\"type\":\"raiseEvent\",\"code\":" + std::to_string(code) + ",\"content\":" + content + "}";
  client.sendTimes[client.sent % kRing].store(nowNs(), std::memory_order_relaxed);
  ++client.sent;
}

// One event of a human turn: the roll, the move, the hand-over.
void appendTurnEvent(Client& client) {
  static thread_local std::mt19937 random{std::random_device{}()};
  const int value = static_cast<int>(random() % 6) + 1;
  const std::string player = std::to_string(client.playerIndex);
  switch (client.turnStep++ % 3) {
    case 0: appendEvent(client, 50, "\"" + std::to_string(value) + ";" + player + "\""); break;
    case 1: appendEvent(client, 51, "\"" + std::to_string(random() % 4) + ";" + player + ";" + std::to_string(value) + "\""); break;
    default: appendEvent(client, 172, player); break;
  }
}

void tickMatch(Client& client) {
  if (stopping) return;
  client.frame.clear();
  appendTurnEvent(client);
  client.ws.async_write(asio::buffer(client.frame), [&client](beast::error_code ec, std::size_t) {
    if (ec || stopping) return;
    client.timer.expires_after(std::chrono::milliseconds(options.intervalMs));
    client.timer.async_wait([&client](beast::error_code timerError) {
      if (!timerError) tickMatch(client);
    });
  });
}

void sendFlat(Client& client) {
  if (stopping) return;
  const std::uint64_t others = static_cast<std::uint64_t>(client.room->members - 1);
  if (outstanding(client) + static_cast<std::uint64_t>(options.batch) * others >
      static_cast<std::uint64_t>(options.window) * others) {
    client.blocked = true;
    // A delivery may have come in between the check and the flag.
    if (outstanding(client) + static_cast<std::uint64_t>(options.batch) * others >
            static_cast<std::uint64_t>(options.window) * others ||
        !client.blocked.exchange(false)) {
      return;
    }
  }
  client.frame.clear();
  for (int i = 0; i < options.batch; ++i) appendEvent(client, 51, "\"2;1;3\"");
  client.ws.async_write(asio::buffer(client.frame), [&client](beast::error_code ec, std::size_t) {
    if (!ec) sendFlat(client);
  });
}

// A guest account made through the backend at `port` (room tokens are good only for accounts
// the store knows); its id, or empty with the reason in `error`.
std::string guestAccount(asio::io_context& io, unsigned short port, const std::string& customId, std::string& error) {
  namespace http = beast::http;
  beast::tcp_stream stream(io);
  beast::error_code ec;
  stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address(options.host), port), ec);
  http::request<http::string_body> request{http::verb::post, "/backend/login/custom", 11};
  request.set(http::field::host, options.host);
  request.set(http::field::content_type, "application/json");
  request.body() = "{\"customId\":\"" + customId + "\",\"createAccount\":true}";
  request.prepare_payload();
  if (!ec) http::write(stream, request, ec);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  if (!ec) http::read(stream, buffer, response, ec);
  const std::string& body = response.body();
  const auto at = body.find("\"accountId\":\"");
  if (ec || at == std::string::npos) {
    error = ec ? "login: " + ec.message() : "login: " + body.substr(0, 200);
    return {};
  }
  const auto begin = at + 13;
  return body.substr(begin, body.find('"', begin) - begin);
}

// Asks the server at `port` for room `name` on a connection of its own; the port of the node
// its redirect names, or `port` itself when that one holds the room (0 on failure).
unsigned short roomNode(asio::io_context& io, unsigned short port, const server::ServiceTokens& tokens,
                        const std::string& user, const std::string& name, std::string& error) {
  websocket::stream<beast::tcp_stream> probe(io);
  beast::error_code ec;
  beast::get_lowest_layer(probe).connect(asio::ip::tcp::endpoint(asio::ip::make_address(options.host), port), ec);
  if (!ec) probe.handshake(options.host, "/rooms", ec);
  const std::string auth = "{\"type\":\"auth\",\"username\":\"" + user + "\",\"Token\":\"" +
                           tokens.issue("rooms", user, std::chrono::hours(1)) + "\",\"appVersion\":\"1.4\"}";
  if (!ec) probe.write(asio::buffer(auth + "\n{\"type\":\"joinRoom\",\"name\":\"" + name + "\"}"), ec);
  beast::flat_buffer buffer;
  while (!ec) {
    probe.read(buffer, ec);
    const std::string answer = beast::buffers_to_string(buffer.data());
    buffer.consume(buffer.size());
    if (answer.find("\"type\":\"joined\"") != std::string::npos) return port;
    if (auto at = answer.find("\"url\":\"ws://"); at != std::string::npos) {
      const auto end = answer.find("/rooms", at);
      const auto colon = answer.rfind(':', end);
      return static_cast<unsigned short>(std::atoi(answer.c_str() + colon + 1));
    }
    if (answer.find("\"type\":\"error\"") != std::string::npos) {
      error = answer;
      return 0;
    }
  }
  error = "probe: " + ec.message();
  return 0;
}

// Blocking set-up of one client: connect, authenticate, and (unless idle) enter its room.
bool setUp(Client& client, unsigned short port, const server::ServiceTokens& tokens, const std::string& user,
           const std::string& roomRequest, std::string& error) {
  beast::error_code ec;
  beast::get_lowest_layer(client.ws).connect(asio::ip::tcp::endpoint(asio::ip::make_address(options.host), port), ec);
  if (!ec) {
    beast::get_lowest_layer(client.ws).socket().set_option(asio::ip::tcp::no_delay(true), ec);
    client.ws.read_message_max(64 * 1024 * 1024);
    client.ws.handshake(options.host, "/rooms", ec);
  }
  if (ec) {
    error = "connect: " + ec.message();
    return false;
  }
  auto exchange = [&](const std::string& request, const char* want) {
    client.ws.write(asio::buffer(request), ec);
    while (!ec) {
      client.buffer.consume(client.buffer.size());
      client.ws.read(client.buffer, ec);
      std::string answer = beast::buffers_to_string(client.buffer.data());
      if (answer.find(want) != std::string::npos) {
        if (auto at = answer.find("\"myActor\":"); at != std::string::npos) client.actor = std::atoi(answer.c_str() + at + 10);
        client.buffer.consume(client.buffer.size());
        return true;
      }
      if (answer.find("\"type\":\"error\"") != std::string::npos) {
        error = answer;
        return false;
      }
    }
    error = ec.message();
    return false;
  };
  if (!exchange("{\"type\":\"auth\",\"username\":\"" + user + "\",\"Token\":\"" + tokens.issue("rooms", user, std::chrono::hours(1)) +
                    "\",\"appVersion\":\"1.4\"}",
                "\"type\":\"authenticated\"")) {
    return false;
  }
  return roomRequest.empty() || exchange(roomRequest, "\"type\":\"joined\"");
}

std::string readKey(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string key;
  char chunk[4096];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) key.append(chunk, static_cast<std::size_t>(in.gcount()));
  return key;
}

int run(int argc, char** argv) {
  CLI::App cli{"qs_load: load generator for the room service of quorvana-server"};
  cli.add_option("--spawn", options.spawn, "start this quorvana-server binary (on a free port, own data folder)");
  cli.add_option("--server-threads", options.serverThreads, "--threads for a spawned server (0: all cores)");
  cli.add_option("--host", options.host, "server address when not spawned");
  cli.add_option("--port", options.port, "server port when not spawned");
  cli.add_option("--pid", options.pid, "pid of a server not spawned, for its CPU and memory");
  cli.add_option("--key-file", options.keyFile, "token key of a server not spawned");
  cli.add_option("--mode", options.mode, "match, flat or idle")->check(CLI::IsMember({"match", "flat", "idle"}));
  cli.add_option("--rooms", options.rooms, "rooms (match, flat)")->check(CLI::Range(1, 100000));
  cli.add_option("--members", options.members, "clients per room")->check(CLI::Range(2, 16));
  cli.add_option("--connections", options.connections, "idle clients")->check(CLI::Range(1, 1000000));
  cli.add_option("--duration", options.duration, "seconds of load")->check(CLI::Range(1.0, 3600.0));
  cli.add_option("--threads", options.clientThreads, "client worker threads")->check(CLI::Range(1, 256));
  cli.add_option("--interval-ms", options.intervalMs, "match: milliseconds between a client's events")
      ->check(CLI::Range(1, 60000));
  cli.add_option("--batch", options.batch, "flat: events per message (1: as a match; more: a batched load)")->check(CLI::Range(1, 200));
  cli.add_option("--window", options.window, "flat: a client's events not yet delivered to all")
      ->check(CLI::Range(1, 20000));
  cli.add_option("--nodes", options.nodes, "with --spawn: this many servers sharing one throwaway redis-server")
      ->check(CLI::Range(1, 16));
  CLI11_PARSE(cli, argc, argv);
  if (options.window < options.batch) options.window = options.batch;

  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }

  std::vector<std::unique_ptr<ServerProcess>> servers;
  servers.push_back(std::make_unique<ServerProcess>());
  ServerProcess& server = *servers.front();
  testing::RedisServer redis;
  std::filesystem::path store;  // shared by the nodes; removed at the end
  std::string key;
  std::string error;
  if (options.nodes > 1 && options.spawn.empty()) {
    std::fprintf(stderr, "qs_load: --nodes needs --spawn\n");
    return 2;
  }
  if (!options.spawn.empty()) {
    std::random_device device;
    for (int i = 0; i < 32; ++i) key += static_cast<char>(device() & 0xff);
    std::vector<std::string> args{"--log-level", "info", "--max-connections", "1000000"};  // info: the port is in the "listening" line
    if (options.serverThreads > 0) args.insert(args.end(), {"--threads", std::to_string(options.serverThreads)});
    // Flat out measures the relay itself: every sender is far over the per-connection message
    // budget, which would close it. The match mode keeps the default budget.
    if (options.mode == "flat") args.insert(args.end(), {"--message-rate", "1000000", "--message-burst", "1000000"});
    if (options.nodes > 1) {
      if (auto why = redis.start(); !why.empty()) {
        std::fprintf(stderr, "qs_load: %s\n", why.c_str());
        return 1;
      }
      // One store for all: an account made through one node is known to every node.
      store = std::filesystem::temp_directory_path() / ("qs-load-" + std::to_string(::getpid()) + ".db");
      args.insert(args.end(), {"--lobby", redis.url(), "--db", "sqlite:" + store.string()});
    }
    for (int i = 1; i < options.nodes; ++i) servers.push_back(std::make_unique<ServerProcess>());
    for (auto& node : servers) {
      if (!node->spawn(options.spawn, args, key, error)) {
        std::fprintf(stderr, "qs_load: %s\n", error.c_str());
        return 1;
      }
      nodePorts.push_back(node->port());
    }
    options.port = server.port();
  } else {
    if (options.port == 0 || options.keyFile.empty()) {
      std::fprintf(stderr, "qs_load: give --spawn, or --port and --key-file (and --pid for server figures)\n");
      return 2;
    }
    key = readKey(options.keyFile);
    if (options.pid > 0) server.attach(options.pid);
    nodePorts.push_back(options.port);
  }
  auto cpuOfAll = [&] {
    double seconds = 0;
    for (auto& node : servers) seconds += node->pid() ? node->cpuSeconds() : 0;
    return seconds;
  };
  auto rssOfAll = [&](bool peak) {
    long kib = 0;
    for (auto& node : servers) kib += node->pid() ? (peak ? node->peakRssKib() : node->rssKib()) : 0;
    return kib;
  };
  server::ServiceTokens tokens(key);

  asio::io_context io;
  const bool idle = options.mode == "idle";
  const int total = idle ? options.connections : options.rooms * options.members;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long rssBefore = rssOfAll(false);
  int redirects = 0;

  std::vector<std::unique_ptr<Room>> rooms;
  std::vector<std::unique_ptr<Client>> clients;
  clients.reserve(static_cast<std::size_t>(total));
  auto setUpStart = Clock::now();
  for (int i = 0; i < total; ++i) {
    auto client = std::make_unique<Client>(io);
    const std::string user = guestAccount(io, nodePorts.front(), "load-" + std::to_string(::getpid()) + "-" + std::to_string(i), error);
    if (user.empty()) {
      std::fprintf(stderr, "qs_load: client %d: %s\n", i, error.c_str());
      return 1;
    }
    std::string request;
    const auto nodes = static_cast<int>(nodePorts.size());
    unsigned short port = nodePorts[static_cast<std::size_t>(i % nodes)];
    if (!idle) {
      const int roomIndex = i / options.members;
      if (i % options.members == 0) rooms.push_back(std::make_unique<Room>());
      client->room = rooms.back().get();
      client->playerIndex = i % options.members;
      const std::string name = "load-" + std::to_string(roomIndex);
      request = i % options.members == 0
                    ? "{\"type\":\"createRoom\",\"name\":\"" + name + "\",\"options\":{\"maxPlayers\":" +
                          std::to_string(options.members) + "}}"
                    : "{\"type\":\"joinRoom\",\"name\":\"" + name + "\"}";
      const unsigned short home = nodePorts[static_cast<std::size_t>(roomIndex % nodes)];
      if (i % options.members == 0) {
        port = home;
      } else if (port != home) {
        port = roomNode(io, port, tokens, user, name, error);
        if (port != home) {
          std::fprintf(stderr, "qs_load: client %d was not sent to the room's node: %s\n", i, error.c_str());
          return 1;
        }
        ++redirects;
      }
    }
    if (!setUp(*client, port, tokens, user, request, error)) {
      std::fprintf(stderr, "qs_load: client %d: %s\n", i, error.c_str());
      return 1;
    }
    if (client->room) {
      client->room->byActor[static_cast<std::size_t>(client->actor)] = client.get();
      client->room->members++;
    }
    clients.push_back(std::move(client));
  }
  const double setUpSeconds = std::chrono::duration<double>(Clock::now() - setUpStart).count();

  for (auto& client : clients) readLoop(*client);
  std::vector<std::thread> threads;
  for (int i = 0; i < options.clientThreads; ++i) threads.emplace_back([&] { io.run(); });

  if (!idle) {
    std::mt19937 random{42};
    for (auto& client : clients) {
      Client* c = client.get();
      if (options.mode == "flat") {
        asio::post(c->ws.get_executor(), [c] { sendFlat(*c); });
      } else {
        // Spread the clients' ticks over the interval, as real turns are.
        c->timer.expires_after(std::chrono::milliseconds(random() % static_cast<unsigned>(options.intervalMs)));
        c->timer.async_wait([c](beast::error_code ec) {
          if (!ec) tickMatch(*c);
        });
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(2000, options.intervalMs + 500)));  // warm-up
  } else {
    std::this_thread::sleep_for(std::chrono::seconds(2));  // let the server settle
  }

  const double cpuStart = cpuOfAll();
  std::uint64_t countStart = 0;
  {
    std::lock_guard lock(histogramsMutex);
    for (auto& h : histograms) countStart += h->count;
  }
  measuring = true;
  auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(options.duration));
  measuring = false;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = cpuOfAll() - cpuStart;
  const long rssAfter = rssOfAll(false);
  const long peak = rssOfAll(true);
  stopping = true;

  Histogram merged;
  {
    std::lock_guard lock(histogramsMutex);
    for (auto& h : histograms) {
      for (std::size_t i = 0; i < merged.buckets.size(); ++i) merged.buckets[i] += h->buckets[i];
      merged.count += h->count;
      merged.maxUs = std::max(merged.maxUs, h->maxUs);
    }
  }
  (void)countStart;

  std::printf("mode=%s connections=%d rooms=%d members=%d server_threads=%d client_threads=%d set_up_s=%.1f\n",
              options.mode.c_str(), total, idle ? 0 : options.rooms, options.members, options.serverThreads,
              options.clientThreads, setUpSeconds);
  if (nodePorts.size() > 1) std::printf("nodes=%zu redirects_followed=%d\n", nodePorts.size(), redirects);
  if (!idle) {
    std::printf("delivered_events=%llu seconds=%.2f delivered_per_s=%.0f\n",
                static_cast<unsigned long long>(merged.count), seconds, static_cast<double>(merged.count) / seconds);
    std::printf("latency_us p50=%.0f p99=%.0f max=%lld\n", merged.percentile(0.50), merged.percentile(0.99),
                static_cast<long long>(merged.maxUs));
  }
  if (server.pid()) {
    std::printf("server_cpu_s=%.2f server_cpu_per_s=%.2f server_rss_kib=%ld server_peak_rss_kib=%ld\n", cpu,
                cpu / seconds, rssAfter, peak);
    if (idle) {
      std::printf("server_kib_per_connection=%.1f\n",
                  static_cast<double>(rssAfter - rssBefore) / static_cast<double>(total));
    }
  }
  std::fflush(stdout);

  for (auto& client : clients) {
    asio::post(client->ws.get_executor(), [c = client.get()] {
      beast::error_code ignored;
      c->timer.cancel();
      beast::get_lowest_layer(c->ws).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
      beast::get_lowest_layer(c->ws).socket().close(ignored);
    });
  }
  io.stop();
  for (auto& thread : threads) thread.join();
  servers.clear();
  if (!store.empty()) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(store.string() + suffix);
  }
  return 0;
}

}  // namespace
}  // namespace quorvana::bench

int main(int argc, char** argv) { return quorvana::bench::run(argc, argv); }
