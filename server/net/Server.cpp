/*
 * Brings one network server up and takes it down again. start() checks the settings, loads the TLS
 * and web files into the shared context, opens the listener and starts the event loops last, so a
 * failure returns before any loop has been started. A handled stop signal only raises a flag under
 * a mutex; the thread blocked in runUntilSignal() sees it and does the shutdown. stop() measures
 * every phase against one deadline: accepting ends, the worker pools drain, connections close or
 * are cut off, and the loop threads are joined. The destructor calls stop() too.
 */
#include "server/net/Server.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>

#include "server/backend/BackendApi.h"
#include "server/chat/InMemoryPresence.h"
#include "server/net/ChatGateway.h"
#include "server/net/ConnectionTracker.h"
#include "server/net/EventLoop.h"
#include "server/net/Listener.h"
#include "server/net/Log.h"
#include "server/net/RoomsGateway.h"
#include "server/net/ServerTls.h"
#include "server/net/WorkerPool.h"
#include "server/rooms/InMemoryLobby.h"

namespace quorvana::server::net {

namespace asio = boost::asio;

namespace {

// hardware_concurrency() may return 0 when the core count is unknown, so at least one loop is
// made.
int loopCount(const ServerConfig& config) {
  return config.ioThreads > 0 ? config.ioThreads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// How long before the shutdown's deadline connections still open are cut off.
constexpr std::chrono::milliseconds kCutOffAhead{300};

// The sweep must suit the shortest of the timeouts it serves. With the defaults that is min(10000,
// 30000 / 2, 5000), so sweepPeriodFor() gets 5000 ms.
std::chrono::milliseconds sweepPeriod(const ServerConfig& config) {
  return sweepPeriodFor(std::min({config.authTimeout, config.idleTimeout / 2, config.closeTimeout}));
}

}  // namespace

// Declaration order matters here, since members are built from top to bottom and destroyed in
// reverse. The own lobby and presence come before the references that may bind to them, config
// before the loops and pools sized from it, and context after everything it refers to. tls and web
// are filled by start(), which then sets their pointers in context.
struct Server::Impl {
  Impl(ServerConfig c, BackendApi* backend, const ServiceTokens* tokens, SharedDirectory shared)
      : config(std::move(c)),
        lobby(shared.lobby ? *shared.lobby : ownLobby),
        presence(shared.presence ? *shared.presence : ownPresence),
        loops(loopCount(config), sweepPeriod(config)),
        workers(config.workerThreads, config.workerQueueMax),
        hashWorkers(config.hashWorkerThreads, config.hashQueueMax),
        rooms(loops, config, metrics, TokenCheck{tokens, backend}, lobby),
        chat(config, metrics, TokenCheck{tokens, backend}, presence),
        context{config, metrics, tracker, workers, hashWorkers, backend, &rooms, &chat} {}

  rooms::InMemoryLobby ownLobby;
  chat::InMemoryPresence ownPresence;
  ServerConfig config;
  rooms::Lobby& lobby;
  chat::Presence& presence;
  Metrics metrics;
  ConnectionTracker tracker;  // outlives the loops, whose last connections leave it
  EventLoops loops;
  WorkerPool workers;
  WorkerPool hashWorkers;
  RoomsGateway rooms;
  ChatGateway chat;
  ServerContext context;
  std::unique_ptr<ServerTls> tls;
  WebFiles web;
  std::shared_ptr<Listener> listener;
  std::optional<asio::signal_set> signals;
  bool running = false;

  std::mutex stopMutex;
  std::condition_variable stopRequested;
  bool stopAsked = false;
  bool stopped = false;
  bool cleanStop = true;
};

Server::Server(ServerConfig config, BackendApi* backend, const ServiceTokens* tokens, SharedDirectory shared)
    : impl_(std::make_unique<Impl>(std::move(config), backend, tokens, shared)) {}

Server::~Server() { stop(); }

Metrics& Server::metrics() { return impl_->metrics; }
const ServerConfig& Server::config() const { return impl_->config; }

bool Server::start(std::string& error) {
  boost::system::error_code ec;
  // make_address() parses literal addresses only and looks no name up, so a host such as
  // "localhost" is refused here.
  auto address = asio::ip::make_address(impl_->config.host, ec);
  if (ec) {
    error = "not an IP address: " + impl_->config.host;
    return false;
  }
  if (!impl_->config.tlsCertFile.empty() || !impl_->config.tlsKeyFile.empty()) {
    if (impl_->config.tlsCertFile.empty() || impl_->config.tlsKeyFile.empty()) {
      error = "--tls-cert and --tls-key go together";
      return false;
    }
    auto tls = std::make_unique<ServerTls>(impl_->config.tlsCertFile, impl_->config.tlsKeyFile);
    if (!tls->load(error)) return false;
    impl_->tls = std::move(tls);
    impl_->context.tls = impl_->tls.get();
  }
  if (!impl_->config.webRoot.empty()) {
    if (!impl_->web.load(impl_->config.webRoot, error)) return false;
    impl_->context.web = &impl_->web;
    logLine(LogLevel::Info, "web_build", {{"folder", impl_->config.webRoot}, {"files", std::to_string(impl_->web.size())},
                                          {"bytes", std::to_string(impl_->web.bytes())}});
  }
  // The context's tls and web pointers are set by now, so the listener's connections find them in
  // place. The quiet-trim callback below is likewise registered before the loops start.
  impl_->listener = std::make_shared<Listener>(impl_->loops, impl_->context);
  if (!impl_->listener->open(asio::ip::tcp::endpoint(address, impl_->config.port), error)) return false;
  impl_->listener->run();
  impl_->rooms.start();
  if (BackendApi* backend = impl_->context.backend) {
    impl_->loops.onQuietTrim([backend] { backend->releaseIdleMemory(); });
  }
  impl_->loops.start();
  impl_->running = true;
  // An IPv6 host gets brackets to keep its colons apart from the port's: "::1" and 8470 are logged
  // as "[::1]:8470". The port comes from the listener, because a configured 0 does not tell which
  // one was bound.
  logLine(LogLevel::Info, "listening",
          {{"address", (impl_->config.host.find(':') != std::string::npos ? "[" + impl_->config.host + "]" : impl_->config.host) +
                           ":" + std::to_string(port())},
           {"io_threads", std::to_string(impl_->loops.size())},
           {"tls", impl_->tls ? "true" : "false"}});
  return true;
}

unsigned short Server::port() const { return impl_->listener ? impl_->listener->port() : 0; }

void Server::handleSignals() {
  // Building the set registers the signals at once. One that arrives before the loops run is
  // queued by Asio and handed to the wait later.
  impl_->signals.emplace(impl_->loops[0].io(), SIGINT, SIGTERM, SIGHUP);
  waitForSignal();
}

void Server::waitForSignal() {
  impl_->signals->async_wait([this](boost::system::error_code ec, int signal) {
    // stop() cancels the wait, which ends here with an error and must not arm a new one.
    if (ec) return;
    if (signal == SIGHUP) {
      // The log is standard error, which the service manager owns: there is nothing to reopen.
      // With TLS, the certificate and key files are read again for the connections to come.
      reloadTls();
      // One async_wait delivers one signal, so without this call a second SIGHUP or a later
      // SIGTERM would go unnoticed.
      waitForSignal();
      return;
    }
    logLine(LogLevel::Info, "signal", {{"signal", signal == SIGINT ? "SIGINT" : "SIGTERM"}});
    std::lock_guard lock(impl_->stopMutex);
    // stop() is not called from here: this handler runs on a loop thread, and stop() joins those
    // threads, so it would wait for itself.
    impl_->stopAsked = true;
    impl_->stopRequested.notify_all();
  });
}

void Server::reloadTls() {
  if (!impl_->tls) {
    logLine(LogLevel::Info, "signal", {{"signal", "SIGHUP"}, {"action", "ignored"}});
    return;
  }
  std::string error;
  // load() swaps the settings inside the same ServerTls object, so the pointer in context stays
  // valid. A server started without TLS has no such object and cannot gain TLS by a signal.
  if (impl_->tls->load(error)) {
    logLine(LogLevel::Info, "signal", {{"signal", "SIGHUP"}, {"action", "tls_reloaded"}});
  } else {
    logLine(LogLevel::Error, "tls_reload_failed", {{"error", error}, {"action", "kept the certificate in use"}});
  }
}

void Server::runUntilSignal() {
  {
    std::unique_lock lock(impl_->stopMutex);
    // The flags are tested before sleeping, so a request made before this call is not missed.
    impl_->stopRequested.wait(lock, [&] { return impl_->stopAsked || impl_->stopped; });
  }
  stop();
}

bool Server::stop() {
  {
    // The lock covers only the flags. Held through the join below, it would block a signal handler
    // waiting for it on a loop thread, and the join would never end. Once the first call has
    // finished, later ones return its stored result.
    std::lock_guard lock(impl_->stopMutex);
    if (impl_->stopped) return impl_->cleanStop;
    impl_->stopped = true;
    impl_->stopAsked = true;
    impl_->stopRequested.notify_all();
  }
  const auto deadline = std::chrono::steady_clock::now() + impl_->config.shutdownTimeout;
  if (impl_->signals) {
    boost::system::error_code ignored;
    impl_->signals->cancel(ignored);
  }
  if (impl_->listener) impl_->listener->stop();
  impl_->rooms.stop();
  // Backend work in flight finishes first (its replies still go out), then every session
  // is closed and the I/O threads run until their sessions are gone or the deadline.
  bool clean = impl_->workers.drain(deadline);
  // The drain stands left of && so that it runs even when the first pool was not clean;
  // afterLoopsStopped() below is placed the same way.
  clean = impl_->hashWorkers.drain(deadline) && clean;
  impl_->tracker.shutdownAll();
  impl_->loops.stop();
  // Peers that do not answer their close in time are cut off, shortly before the deadline so
  // their ends are done by then: the server ends them itself, which is still a clean stop.
  const auto cutOff = std::max(std::chrono::steady_clock::now(), deadline - kCutOffAhead);
  const auto waitUntil = [&](std::chrono::steady_clock::time_point until) {
    while (impl_->tracker.size() > 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  waitUntil(cutOff);
  if (impl_->tracker.size() > 0) {
    logLine(LogLevel::Info, "shutdown_cut_off", {{"connections", std::to_string(impl_->tracker.size())}});
    impl_->tracker.cutOffAll();
    waitUntil(deadline);
  }
  // Being cut off does not count against a clean stop; a connection still tracked after the
  // deadline does.
  if (impl_->tracker.size() > 0) clean = false;
  impl_->loops.halt();
  impl_->loops.join();
  clean = impl_->rooms.afterLoopsStopped(deadline) && clean;
  // A server that never got through start() stops without this log line.
  if (impl_->running) logLine(LogLevel::Info, "stopped", {{"clean", clean ? "true" : "false"}});
  impl_->running = false;
  std::lock_guard lock(impl_->stopMutex);
  impl_->cleanStop = clean;
  return clean;
}

}  // namespace quorvana::server::net
