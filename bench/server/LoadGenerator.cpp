// qs_load: load generator for quorvana-server's room service. Opens R rooms x M clients
// (or N idle clients), plays either the event pattern of real matches or a flat-out flood
// for a bounded time, and prints connections, delivered events per second, delivery
// latency (p50/p99/max), lost and out-of-order events, the server's CPU seconds and memory
// read from /proc, and its own CPU (all threads, and its busiest client loop: a figure counts
// only while that loop is well below 100 %).
//
//   qs_load --spawn build/rel/server/app/quorvana-server --server-threads 1 --mode flat --rooms 250
//   qs_load --port 8470 --pid 4242 --key-file DATA/token.key --mode match --rooms 1000
//
// Modes:
//   match  each client raises one event per --interval-ms, cycling through a turn: DiceRoll
//          (50), PawnMove (51), NextPlayerTurn (172);
//   flat   each client sends as fast as the server delivers, one event per message as a
//          match sends them (--batch N: N events per message, a batched load), at most
//          --window of its events not yet delivered to every other member;
//   idle   --connections clients authenticate and stay idle; prints server memory per client.
//
// Set-up (accounts, tokens, handshake, auth, create/join) is done one client after the
// other; then every room is handed whole to one of --threads client loops (ClientLoop.h).
//
// With --nodes N (and --spawn) it starts a throwaway redis-server and N servers sharing it as
// their lobby: room k is created on node k % N, and every other member first asks its own
// node (client i: node i % N) for the room and follows the redirect to the room's node, as
// clients do. The figures are then those of all nodes together.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include <CLI/CLI.hpp>

#include "ClientLoop.h"
#include "ClientSetUp.h"
#include "LoadTraffic.h"
#include "RefereedTraffic.h"
#include "ServerProcess.h"
#include "ThreadCpu.h"
#include "server/common/ServiceTokens.h"
#include "support/RedisServer.h"

using Clock = std::chrono::steady_clock;

namespace quorvana::bench {
namespace {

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
  double warmup = 2;
  int clientThreads = 4;
  int serverThreads = 0;
  int intervalMs = 1000;
  int batch = 1;  // one event per WebSocket message, as a match sends them
  int window = 4;  // as the side-by-side flat point: a few events per client in flight, not a flood filling every read
  int nodes = 1;
  bool game = false;
  bool referee = false;
};

Options options;
std::vector<unsigned short> nodePorts;  // the room servers; options.port alone without --nodes

// The turn-order seat (names compared byte by byte) of a room's creator, users[first].
int creatorSeat(const std::vector<std::string>& users, int first, int members) {
  int seat = 0;
  for (int k = first + 1; k < first + members; ++k)
    if (users[static_cast<std::size_t>(k)].compare(users[static_cast<std::size_t>(first)]) < 0) ++seat;
  return seat;
}

std::string readKey(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string key;
  char chunk[4096];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) key.append(chunk, static_cast<std::size_t>(in.gcount()));
  return key;
}


// Figures of the load generator over the measured window.
struct OwnCpu {
  double process = 0;
  std::vector<double> loops;
  static OwnCpu read(const std::vector<std::unique_ptr<ClientLoop>>& loops) {
    OwnCpu cpu;
    cpu.process = processCpuSeconds();
    for (const auto& loop : loops) cpu.loops.push_back(threadCpuSeconds(loop->threadId()));
    return cpu;
  }
};

int run(int argc, char** argv) {
  CLI::App cli{"qs_load: load generator for the room service of quorvana-server"};
  cli.add_option("--spawn", options.spawn, "start this quorvana-server binary (on a free port, own data folder)");
  cli.add_option("--server-threads", options.serverThreads, "--threads for a spawned server (0: all cores)");
  cli.add_option("--host", options.host, "server address (IPv4) when not spawned");
  cli.add_option("--port", options.port, "server port when not spawned");
  cli.add_option("--pid", options.pid, "pid of a server not spawned, for its CPU and memory");
  cli.add_option("--key-file", options.keyFile, "token key of a server not spawned");
  cli.add_option("--mode", options.mode, "match, flat or idle")->check(CLI::IsMember({"match", "flat", "idle"}));
  cli.add_option("--rooms", options.rooms, "rooms (match, flat)")->check(CLI::Range(1, 100000));
  cli.add_option("--members", options.members, "clients per room")->check(CLI::Range(2, 16));
  cli.add_option("--connections", options.connections, "idle clients")->check(CLI::Range(1, 1000000));
  cli.add_option("--duration", options.duration, "seconds of load measured")->check(CLI::Range(1.0, 3600.0));
  cli.add_option("--warmup", options.warmup, "seconds of load before the measured ones")->check(CLI::Range(0.0, 600.0));
  cli.add_option("--threads", options.clientThreads, "client loops (threads), each with whole rooms")
      ->check(CLI::Range(1, 256));
  cli.add_option("--interval-ms", options.intervalMs, "match: milliseconds between a client's events")
      ->check(CLI::Range(1, 60000));
  cli.add_option("--batch", options.batch, "flat: events per message (1: as a match; more: a batched load)")->check(CLI::Range(1, 200));
  cli.add_option("--window", options.window, "flat: a client's events not yet delivered to all")
      ->check(CLI::Range(1, 20000));
  cli.add_flag("--game", options.game,
               "match, flat: the rooms play whole matches turn by turn as devices did before the referee (the roller "
               "sends his own DiceRoll; the next player rolls when the hand-over reached him)");
  cli.add_flag("--referee", options.referee,
               "match, flat: the spawned server referees and the rooms play refereed matches (roll requests, "
               "legal moves, turn ends with state hashes)");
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
    // info: the port is in the "listening" line. Every client is a new guest of this one address.
    std::vector<std::string> args{"--log-level", "info", "--max-connections", "1000000", "--guest-accounts-per-hour",
                                  "100000000"};
    if (options.serverThreads > 0) args.insert(args.end(), {"--threads", std::to_string(options.serverThreads)});
    args.push_back(options.referee ? "--referee" : "--no-referee");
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

  const bool idle = options.mode == "idle";
  const int total = idle ? options.connections : options.rooms * options.members;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long rssBefore = rssOfAll(false);
  int redirects = 0;

  LoadSettings settings;
  settings.mode = idle ? LoadMode::Idle : options.mode == "flat" ? LoadMode::Flat : LoadMode::Match;
  settings.batch = options.batch;
  settings.window = options.window;
  settings.intervalMs = options.intervalMs;
  settings.game = (options.game || options.referee) && !idle;
  settings.refereed = options.referee && !idle;
  LoadControl control;
  const LoadTraffic traffic(settings, control);

  std::vector<std::unique_ptr<LoadRoom>> rooms;
  std::vector<std::unique_ptr<LoadClient>> clients;
  clients.reserve(static_cast<std::size_t>(total));
  auto setUpStart = Clock::now();
  // Accounts first, then the rooms' creators one after the other, then their second members,
  // and so on: the creators' connections are consecutive, as when players open rooms at
  // random moments, instead of every fourth connection a creator (which a server handing out
  // its loops in turn would put all on one loop).
  std::vector<std::string> users;
  for (int i = 0; i < total; ++i) {
    users.push_back(guestAccount(options.host, nodePorts.front(), "load-" + std::to_string(::getpid()) + "-" + std::to_string(i), error));
    if (users.back().empty()) {
      std::fprintf(stderr, "qs_load: client %d: %s\n", i, error.c_str());
      return 1;
    }
    clients.push_back(std::make_unique<LoadClient>());
    if (!idle && i % options.members == 0) rooms.push_back(std::make_unique<LoadRoom>());
  }
  const auto nodes = static_cast<int>(nodePorts.size());
  auto setUpOne = [&](int i) {
    LoadClient& client = *clients[static_cast<std::size_t>(i)];
    const std::string& user = users[static_cast<std::size_t>(i)];
    std::string request;
    unsigned short port = nodePorts[static_cast<std::size_t>(i % nodes)];
    if (!idle) {
      const int roomIndex = i / options.members;
      client.room = rooms[static_cast<std::size_t>(roomIndex)].get();
      client.playerIndex = i % options.members;
      const std::string name = "load-" + std::to_string(roomIndex);
      // A refereed room begins with its creator's seat (fp), so the creator's start comes first.
      const std::string properties =
          settings.game ? ",\"customProperties\":{\"m\":\"ClassicFourPlayer0\",\"fp\":" +
                                  std::to_string(creatorSeat(users, roomIndex * options.members, options.members)) + "}"
                            : std::string();
      request = i % options.members == 0
                    ? "{\"type\":\"createRoom\",\"name\":\"" + name + "\",\"options\":{\"maxPlayers\":" +
                          std::to_string(options.members) + properties + "}}"
                    : "{\"type\":\"joinRoom\",\"name\":\"" + name + "\"}";
      const unsigned short home = nodePorts[static_cast<std::size_t>(roomIndex % nodes)];
      if (i % options.members == 0) {
        port = home;
      } else if (port != home) {
        port = roomNode(options.host, port, tokens, user, name, error);
        if (port != home) {
          error = "not sent to the room's node: " + error;
          return false;
        }
        ++redirects;
      }
    }
    client.name = user;
    if (!setUpClient(client, options.host, port, tokens, user, request, error)) return false;
    if (client.room) {
      LoadClient*& seat = client.room->byActor[static_cast<std::size_t>(client.actor)];
      if (seat) {
        error = "got actor " + std::to_string(client.actor) + " twice in its room";
        return false;
      }
      seat = &client;
      client.room->members++;
    }
    traffic.prepare(client);
    return true;
  };
  const int perRoom = idle ? 1 : options.members;
  for (int member = 0; member < perRoom; ++member) {
    for (int i = member; i < total; i += perRoom) {
      if (!setUpOne(i)) {
        std::fprintf(stderr, "qs_load: client %d: %s\n", i, error.c_str());
        return 1;
      }
    }
  }
  const double setUpSeconds = std::chrono::duration<double>(Clock::now() - setUpStart).count();
  if (settings.game) {
    for (std::size_t r = 0; r < rooms.size(); ++r) {
      refereed::prepareRoom(*rooms[r], creatorSeat(users, static_cast<int>(r) * options.members, options.members),
                            settings.refereed);
    }
  }

  // Whole rooms to one loop each (idle clients in turn), so a relay is counted where it was sent.
  std::vector<std::unique_ptr<ClientLoop>> loops;
  for (int i = 0; i < options.clientThreads; ++i) loops.push_back(std::make_unique<ClientLoop>(traffic, control));
  for (std::size_t i = 0; i < clients.size(); ++i) {
    const std::size_t group = idle ? i : i / static_cast<std::size_t>(options.members);
    loops[group % loops.size()]->add(*clients[i]);
  }
  for (auto& loop : loops) loop->start();
  for (auto& loop : loops) {
    while (loop->threadId() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  control.sending = !idle;
  // Warm-up: idle lets the server settle, the others reach their steady rate first.
  std::this_thread::sleep_for(std::chrono::duration<double>(idle ? 2.0 : options.warmup));

  const double cpuStart = cpuOfAll();
  const OwnCpu ownStart = OwnCpu::read(loops);
  control.measuring = true;
  auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(options.duration));
  control.measuring = false;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = cpuOfAll() - cpuStart;
  const OwnCpu ownEnd = OwnCpu::read(loops);
  const long rssAfter = rssOfAll(false);
  const long peak = rssOfAll(true);

  // Let the server deliver what is in flight (bounded), so a lost event shows as lost.
  control.sending = false;
  const auto drainUntil = Clock::now() + std::chrono::seconds(5);
  auto allDrained = [&] {
    return std::all_of(loops.begin(), loops.end(), [](const auto& loop) { return loop->drained(); });
  };
  while (!idle && !allDrained() && Clock::now() < drainUntil) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  control.stopping = true;
  for (auto& loop : loops) loop->join();

  LoadFigures all;
  for (auto& loop : loops) {
    const LoadFigures& figures = loop->figures();
    all.latency.merge(figures.latency);
    all.delivered += figures.delivered;
    all.orderErrors += figures.orderErrors;
    all.badEvents += figures.badEvents;
    all.errors += figures.errors;
    all.disconnects += figures.disconnects;
    all.skippedTicks += figures.skippedTicks;
    all.measuredDeliveries += figures.measuredDeliveries;
    all.rollLatency.merge(figures.rollLatency);
    if (all.firstError.empty()) all.firstError = figures.firstError;
  }
  std::uint64_t sent = 0, owed = 0, reads = 0, writes = 0;
  for (auto& client : clients) {
    reads += client->ws.reads();
    writes += client->ws.writes();
    if (!client->room) continue;
    sent += client->sent;
    owed += LoadTraffic::owed(*client);
  }
  double busiest = 0;
  for (std::size_t i = 0; i < loops.size(); ++i) busiest = std::max(busiest, ownEnd.loops[i] - ownStart.loops[i]);
  const double ownCpu = ownEnd.process - ownStart.process;
  const std::uint64_t measured = settings.game ? all.measuredDeliveries : all.latency.count;
  const double perSecond = static_cast<double>(measured) / seconds;

  std::printf("mode=%s connections=%d rooms=%d members=%d batch=%d window=%d server_threads=%d client_threads=%d set_up_s=%.1f\n",
              options.mode.c_str(), total, idle ? 0 : options.rooms, options.members, options.batch, options.window,
              options.serverThreads, options.clientThreads, setUpSeconds);
  if (nodePorts.size() > 1) std::printf("nodes=%zu redirects_followed=%d\n", nodePorts.size(), redirects);
  if (!idle) {
    std::printf("delivered_events=%llu seconds=%.2f delivered_per_s=%.0f\n",
                static_cast<unsigned long long>(measured), seconds, perSecond);
    if (settings.game) std::printf("game=1 refereed=%d refused=%llu\n", settings.refereed ? 1 : 0,
                                   static_cast<unsigned long long>(all.badEvents));
    if (settings.refereed) {
      std::printf("roll_round_trip_us p50=%.0f p99=%.0f max=%lld\n", all.rollLatency.percentile(0.50),
                  all.rollLatency.percentile(0.99), static_cast<long long>(all.rollLatency.maxUs));
    }
    std::printf("latency_us p50=%.0f p99=%.0f max=%lld\n", all.latency.percentile(0.50), all.latency.percentile(0.99),
                static_cast<long long>(all.latency.maxUs));
    std::printf("sent_events=%llu lost=%llu order_errors=%llu bad_events=%llu server_errors=%llu disconnects=%llu skipped_ticks=%llu\n",
                static_cast<unsigned long long>(sent), static_cast<unsigned long long>(owed),
                static_cast<unsigned long long>(all.orderErrors), static_cast<unsigned long long>(all.badEvents),
                static_cast<unsigned long long>(all.errors), static_cast<unsigned long long>(all.disconnects),
                static_cast<unsigned long long>(all.skippedTicks));
    // Over the whole run (warm-up and drain too): how well reads and writes are gathered.
    std::printf("generator_deliveries_per_read=%.2f generator_events_per_write=%.2f\n",
                static_cast<double>(all.delivered) / static_cast<double>(std::max<std::uint64_t>(reads, 1)),
                static_cast<double>(sent) / static_cast<double>(std::max<std::uint64_t>(writes, 1)));
  } else if (all.disconnects > 0) {
    std::printf("disconnects=%llu\n", static_cast<unsigned long long>(all.disconnects));
  }
  if (!all.firstError.empty()) std::printf("first_error: %s\n", all.firstError.c_str());
  if (server.pid()) {
    std::printf("server_cpu_s=%.2f server_cpu_per_s=%.2f server_rss_kib=%ld server_peak_rss_kib=%ld\n", cpu,
                cpu / seconds, rssAfter, peak);
    if (!idle && perSecond > 0) std::printf("server_cpu_us_per_delivered=%.2f\n", cpu * 1e6 / seconds / perSecond);
    if (idle) {
      std::printf("server_kib_per_connection=%.1f\n",
                  static_cast<double>(rssAfter - rssBefore) / static_cast<double>(total));
    }
  }
  std::printf("generator_cpu_per_s=%.2f generator_busiest_thread_pct=%.0f", ownCpu / seconds, 100 * busiest / seconds);
  if (!idle && perSecond > 0) std::printf(" generator_cpu_us_per_delivered=%.2f", ownCpu * 1e6 / seconds / perSecond);
  std::printf("\n");
  std::fflush(stdout);

  clients.clear();  // closes the sockets
  servers.clear();
  if (!store.empty()) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(store.string() + suffix);
  }
  return 0;
}

}  // namespace
}  // namespace quorvana::bench

int main(int argc, char** argv) { return quorvana::bench::run(argc, argv); }
