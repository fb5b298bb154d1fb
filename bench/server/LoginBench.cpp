// qs_login_bench: the logins of quorvana-server under pressure, against a server it starts.
//
//   qs_login_bench --spawn build/bench/server/app/quorvana-server --scenario burst
//   qs_login_bench --spawn build/bench/server/app/quorvana-server --scenario storm --clients 2000
//   qs_login_bench --spawn ... --scenario storm --postgresql    (the server's store on a throwaway
//                                                               PostgreSQL, fsync on, on loopback)
//
// Scenarios:
//   burst  --logins concurrent e-mail logins of one account (correct password) while another
//          player sends ordinary requests (userData/get) back to back; prints that player's
//          latency (p50/p99/max) and how the logins were answered (200/429/other);
//   storm  --clients clients come back at once (each after a random pause of up to
//          --jitter-ms, as the game's reconnection does): a guest login (custom id) or, for
//          --email-share of them, the login with their device token; then a room token, the
//          record (userData/get) and the room service's auth. Prints when the last client was
//          back, the latency of the ordinary requests meanwhile, and every refusal. Every
//          client has an account from before the restart (made before the storm).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

#include <CLI/CLI.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "ServerProcess.h"
#include "support/PostgresServer.h"

namespace quorvana::bench {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// What one post() brought back. The status stays 0 when connecting or sending failed, or when no
// HTTP/1.1 status line arrived, and callers tally that 0 beside the real codes.
struct Answer {
  int status = 0;
  json body;
};

// One POST on a fresh connection (as a reconnecting client makes it), read until closed.
Answer post(unsigned short port, const std::string& path, const json& body, const std::string& session = "") {
  Answer answer;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return answer;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The limit applies to each recv(), not to the whole exchange: after 30 seconds of silence
  // recv() fails, the read loop ends, and whatever had arrived by then is still parsed.
  timeval timeout{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return answer;
  }
  const std::string text = body.dump();
  std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
  if (!session.empty()) request += "Authorization: Bearer " + session + "\r\n";
  // Connection: close matters to the read loop below, which takes the end of the stream as the end
  // of the reply. Without it a server keeping the connection open would hold the loop until the
  // receive timeout.
  request += "Content-Length: " + std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
  // MSG_NOSIGNAL turns a connection already closed by the server into an error return instead of a
  // SIGPIPE, which would end the whole bench. A partly sent request counts as failed and is not
  // resumed.
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    ::close(fd);
    return answer;
  }
  std::string reply;
  char chunk[8192];
  for (ssize_t got; (got = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) reply.append(chunk, static_cast<std::size_t>(got));
  ::close(fd);
  // "HTTP/1.1 " is nine characters long, so for "HTTP/1.1 429 Too Many Requests" atoi starts at
  // the 4 and stops at the space.
  if (reply.rfind("HTTP/1.1 ", 0) == 0) answer.status = std::atoi(reply.c_str() + 9);
  if (const auto start = reply.find("\r\n\r\n"); start != std::string::npos) {
    // With exceptions turned off, a body that is not JSON becomes a discarded value instead of a
    // throw, and the status read above is kept.
    answer.body = json::parse(reply.substr(start + 4), nullptr, false);
  }
  return answer;
}

// Latencies in microseconds.
struct Latencies {
  // Client threads append concurrently, and print() needs the lock too because it sorts the
  // samples in place.
  std::mutex mutex;
  std::vector<double> samples;
  void add(Clock::duration d) {
    std::lock_guard lock(mutex);
    samples.push_back(std::chrono::duration<double, std::micro>(d).count());
  }
  void print(const char* what) {
    std::lock_guard lock(mutex);
    if (samples.empty()) {
      std::printf("%s: no samples\n", what);
      return;
    }
    std::sort(samples.begin(), samples.end());
    // The rank is cut down to a whole index: with 150 samples p50 reads index 75 and p99 reads
    // index 148 (from 148.5). The min() keeps a p of 1 on the last sample.
    const auto at = [&](double p) { return samples[std::min(samples.size() - 1, static_cast<std::size_t>(p * samples.size()))]; };
    std::printf("%s: n=%zu p50=%.2f ms p99=%.2f ms max=%.2f ms\n", what, samples.size(), at(0.5) / 1000, at(0.99) / 1000,
                samples.back() / 1000);
  }
};

// Counts of answers by status.
struct Statuses {
  std::mutex mutex;
  // Sorted by status, so text() lists them in ascending order. Next to HTTP codes it can hold 0
  // for a request that got no answer and -1, which storm() adds for a failure after a successful
  // login.
  std::map<int, int> counts;
  void add(int status) {
    std::lock_guard lock(mutex);
    ++counts[status];
  }
  std::string text() {
    std::lock_guard lock(mutex);
    std::string out;
    // Three 200s and 97 429s come out as " 200x3 429x97"; the leading space is what separates the
    // list from the colon in the callers' format strings.
    for (const auto& [status, count] : counts) out += " " + std::to_string(status) + "x" + std::to_string(count);
    return out.empty() ? " none" : out;
  }
};

// Ordinary requests of one player, back to back until `stop`.
void ordinaryRequests(unsigned short port, const std::string& session, std::atomic<bool>& stop, Latencies& latencies,
                      Statuses& statuses) {
  // The flag is looked at only between requests, so the one in flight when it is set still
  // finishes and is counted. Each request waits for the one before, so a slower server also yields
  // fewer samples.
  while (!stop) {
    const auto start = Clock::now();
    const auto answer = post(port, "/backend/userData/get", json::object(), session);
    latencies.add(Clock::now() - start);
    statuses.add(answer.status);
  }
}

// Runs one thread per login, so that all of them can be in flight together, while a separate
// thread measures the other player. The exit code reports only whether the set-up worked: refused
// logins are a result to print, not a failure.
int burst(unsigned short port, int logins) {
  if (post(port, "/backend/register", {{"email", "burst@bench.test"}, {"password", "bench-password"}}).status != 200) {
    std::fprintf(stderr, "registration failed\n");
    return 1;
  }
  const std::string other = post(port, "/backend/login/custom", {{"customId", "bench-other"}, {"createAccount", true}})
                                .body.value("sessionToken", "");
  std::atomic<bool> stop{false};
  Latencies ordinary, loginTimes;
  Statuses ordinaryStatuses, loginStatuses;
  // Started before the logins, so the samples also include a few requests from before the pressure
  // builds. std::ref is needed because std::thread would otherwise copy its arguments, and these
  // types cannot be copied.
  std::thread measuring(ordinaryRequests, port, other, std::ref(stop), std::ref(ordinary), std::ref(ordinaryStatuses));
  std::vector<std::thread> threads;
  for (int i = 0; i < logins; ++i) {
    threads.emplace_back([&] {
      const auto start = Clock::now();
      loginStatuses.add(post(port, "/backend/login/email", {{"email", "burst@bench.test"}, {"password", "bench-password"}}).status);
      loginTimes.add(Clock::now() - start);
    });
  }
  for (auto& thread : threads) thread.join();
  // Set only after the last login was answered, so the measurement covers the whole burst. The
  // join that follows must come before the printing, which would otherwise miss the final sample.
  stop = true;
  measuring.join();
  std::printf("burst: %d concurrent logins of one account answered:%s\n", logins, loginStatuses.text().c_str());
  loginTimes.print("  login answers");
  ordinary.print("  another player's userData/get meanwhile");
  std::printf("  another player's answers:%s\n", ordinaryStatuses.text().c_str());
  return 0;
}

struct Client {
  std::string customId;
  std::string deviceToken;  // e-mail clients
  std::string accountId;
};

// Authenticates on /rooms with `token`: true when the service says "authenticated".
bool roomAuth(unsigned short port, const std::string& user, const std::string& token) {
  namespace beast = boost::beast;
  namespace asio = boost::asio;
  // Connecting, the handshake, reading and writing all throw on failure here, so a room service
  // that cannot be reached counts as a failed authentication instead of ending the calling thread
  // with an uncaught exception.
  try {
    asio::io_context io;
    beast::websocket::stream<asio::ip::tcp::socket> ws(io);
    ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    ws.handshake("127.0.0.1", "/rooms");
    ws.write(asio::buffer(json{{"type", "auth"}, {"username", user}, {"Token", token}, {"appVersion", "1.4"}}.dump()));
    beast::flat_buffer buffer;
    // Only the first message after the auth request is looked at; anything other than an
    // "authenticated" object there means false.
    ws.read(buffer);
    const auto reply = json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
    // The closing handshake is inside the try as well: if it fails, the function returns false
    // even when the reply was "authenticated".
    ws.close(beast::websocket::close_code::normal);
    return reply.is_object() && reply.value("type", "") == "authenticated";
  } catch (const std::exception&) {
    return false;
  }
}

// Creates the accounts one after another, gives each client a start time, then lets a fixed pool
// of threads play the returning clients. The result is 0 only if each client got back within its
// attempts; a single failed account creation ends the run early with 1.
int storm(unsigned short port, int clients, int jitterMs, double emailShare, int threadsCount) {
  std::vector<Client> all(static_cast<std::size_t>(clients));
  // The fixed seed makes runs with the same options comparable: the same clients are e-mail
  // clients and the same pauses are drawn.
  std::mt19937 random(42);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Prepared before the storm: the guests' ids and the e-mail accounts' device tokens.
  for (int i = 0; i < clients; ++i) {
    Client& client = all[static_cast<std::size_t>(i)];
    client.customId = "bench-guest-" + std::to_string(i);
    // The draw lies in [0, 1), so a share of 0 makes only guests and a share of 1 only e-mail
    // clients; at 0.3 about 70 in 100 become guests.
    if (unit(random) >= emailShare) {
      // Every client played before the restart: its account exists.
      if (post(port, "/backend/login/custom", {{"customId", client.customId}, {"createAccount", true}}).status != 200) {
        std::fprintf(stderr, "guest %d failed\n", i);
        return 1;
      }
    } else {
      const auto registered = post(port, "/backend/register",
                                   {{"email", "storm" + std::to_string(i) + "@bench.test"},
                                    {"password", "bench-password"},
                                    {"deviceId", "device-" + std::to_string(i)}});
      // The token also marks the kind of client: the storm logs in by device when it is set and by
      // custom id when it is empty. That is why a registration without a token has to stop the
      // run.
      client.deviceToken = registered.body.value("deviceToken", "");
      if (client.deviceToken.empty()) {
        std::fprintf(stderr, "registration %d failed: %d\n", i, registered.status);
        return 1;
      }
    }
  }
  std::vector<int> startAt(all.size());
  std::uniform_int_distribution<int> pause(0, jitterMs);
  for (auto& at : startAt) at = pause(random);

  Latencies ordinary, back;
  Statuses refusals, ordinaryStatuses;
  std::atomic<int> next{0}, returned{0}, failedClients{0};
  // The common origin of the start times and of the "back" figures, taken after the accounts were
  // made so that their creation is not measured.
  const auto t0 = Clock::now();
  std::vector<int> order(all.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // Workers take clients in order of start time. With pauses of 900, 100 and 400 ms the order is
  // 1, 2, 0; unsorted, a worker could sleep on a late client while others already due had nobody
  // to play them.
  std::sort(order.begin(), order.end(), [&](int a, int b) { return startAt[static_cast<std::size_t>(a)] < startAt[static_cast<std::size_t>(b)]; });
  const auto work = [&] {
    // The atomic increment hands each position to exactly one worker, and a worker ends once the
    // positions run out.
    for (int n; (n = next++) < clients;) {
      const auto index = static_cast<std::size_t>(order[static_cast<std::size_t>(n)]);
      // Returns at once when the time has passed, as happens when more clients are due than there
      // are threads. That lateness shows up in the client's time until back, which counts from t0.
      std::this_thread::sleep_until(t0 + std::chrono::milliseconds(startAt[index]));
      const Client& client = all[index];
      bool done = false;
      for (int attempt = 0; attempt < 20 && !done; ++attempt) {
        const auto login = client.deviceToken.empty()
                               ? post(port, "/backend/login/custom", {{"customId", client.customId}, {"createAccount", true}})
                               : post(port, "/backend/login/device", {{"deviceToken", client.deviceToken}});
        if (login.status != 200) {
          refusals.add(login.status);
          // Waits 500, 1000, 2000 and 4000 ms, then 8000 ms from the fifth refusal on. A client
          // refused all 20 times therefore gives up after about 135 seconds of waiting.
          std::this_thread::sleep_for(std::chrono::milliseconds(500 << std::min(attempt, 4)));
          continue;
        }
        const std::string session = login.body.value("sessionToken", "");
        const std::string account = login.body.value("accountId", "");
        auto started = Clock::now();
        const auto token = post(port, "/backend/token", {{"service", "rooms"}}, session);
        ordinary.add(Clock::now() - started);
        started = Clock::now();
        const auto record = post(port, "/backend/userData/get", json::object(), session);
        ordinary.add(Clock::now() - started);
        ordinaryStatuses.add(token.status);
        ordinaryStatuses.add(record.status);
        // The room service is tried only when both requests were answered with 200, since it needs
        // the token. Any failure here sends the client back to a new login, without the pause that
        // follows a refused login.
        done = token.status == 200 && record.status == 200 && roomAuth(port, account, token.body.value("token", ""));
        if (!done) refusals.add(-1);
      }
      if (done) {
        // Measured from t0, so it includes the client's own random pause and all its retries.
        back.add(Clock::now() - t0);
        ++returned;
      } else {
        ++failedClients;
      }
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < threadsCount; ++i) threads.emplace_back(work);
  for (auto& thread : threads) thread.join();
  std::printf("storm: %d clients (%.0f%% e-mail by device token), start jitter 0..%d ms, %d client threads\n", clients,
              emailShare * 100, jitterMs, threadsCount);
  std::printf("  back: %d, never back: %d, refusals on the way:%s\n", returned.load(), failedClients.load(),
              refusals.text().c_str());
  back.print("  time from the restart until back");
  ordinary.print("  token and record requests of the returning clients");
  std::printf("  their answers:%s\n", ordinaryStatuses.text().c_str());
  return failedClients == 0 ? 0 : 1;
}

}  // namespace
}  // namespace quorvana::bench

int main(int argc, char** argv) {
  CLI::App cli{"qs_login_bench: quorvana-server's logins under pressure"};
  std::string binary, scenario = "burst";
  int logins = 100, clients = 2000, jitterMs = 3000, threads = 200, hashingThreads = 2;
  double emailShare = 0.3;
  cli.add_option("--spawn", binary, "the quorvana-server binary to start")->required();
  cli.add_option("--scenario", scenario, "burst or storm")->check(CLI::IsMember({"burst", "storm"}));
  cli.add_option("--logins", logins, "burst: concurrent logins of one account")->check(CLI::Range(1, 2000));
  cli.add_option("--clients", clients, "storm: clients coming back")->check(CLI::Range(1, 100000));
  cli.add_option("--jitter-ms", jitterMs, "storm: longest random pause before a client comes back")->check(CLI::Range(0, 60000));
  cli.add_option("--email-share", emailShare, "storm: share of e-mail clients")->check(CLI::Range(0.0, 1.0));
  cli.add_option("--threads", threads, "storm: client threads")->check(CLI::Range(1, 4000));
  cli.add_option("--hashing-threads", hashingThreads, "the server's --hashing-threads")->check(CLI::Range(1, 64));
  bool postgresql = false;
  cli.add_flag("--postgresql", postgresql, "keep the server's store in a throwaway PostgreSQL (else SQLite)");
  CLI11_PARSE(cli, argc, argv);

  quorvana::bench::ServerProcess server;
  std::string error;
  std::string key(32, '\0');
  std::random_device seed;
  // A new 32-byte key for each run, one byte from each draw of the random device.
  for (auto& c : key) c = static_cast<char>(seed());
  // Every client is a new guest of this one address.
  std::vector<std::string> args{"--hashing-threads", std::to_string(hashingThreads), "--guest-accounts-per-hour", "100000000"};
  std::unique_ptr<quorvana::testing::PostgresServer> database;
  if (postgresql) {
    database = quorvana::testing::PostgresServer::startNew(true, error);
    const std::string url = database ? database->createDatabase(error) : std::string();
    // An empty URL covers both failures, a PostgreSQL that did not start and a database that could
    // not be created; error then tells which.
    if (url.empty()) {
      std::fprintf(stderr, "cannot start PostgreSQL: %s\n", error.c_str());
      return 1;
    }
    args.insert(args.end(), {"--db", url});
  }
  if (!server.spawn(binary, args, key, error)) {
    std::fprintf(stderr, "cannot start the server: %s\n", error.c_str());
    return 1;
  }
  // The option check admits only the two names, so anything but "burst" is "storm" here.
  return scenario == "burst" ? quorvana::bench::burst(server.port(), logins)
                             : quorvana::bench::storm(server.port(), clients, jitterMs, emailShare, threads);
}
