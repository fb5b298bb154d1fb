#pragma once
// quorvana-server's services (backend, rooms, chat, and the reference wallet) inside the game's own process, on a free
// loopback port, with their SQLite file in a data folder of the player's. A player who starts
// the game without naming a server logs in and plays at once.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace quorvana {

class EmbeddedServer {
 public:
  EmbeddedServer();
  ~EmbeddedServer();  // bounded clean stop
  EmbeddedServer(const EmbeddedServer&) = delete;
  EmbeddedServer& operator=(const EmbeddedServer&) = delete;

  // Opens the store in `dataFolder` (created when missing) and listens on 127.0.0.1 at a free
  // port. False and a one-line reason in `error` when it cannot.
  bool start(const std::filesystem::path& dataFolder, std::string& error);
  // Before start, for a test's dishonest server only: changes a drawn value (draw n, faces,
  // value) before the referee sends it.
  std::function<int(std::uint64_t n, int faces, int value)> alterDraw;
  // "http://127.0.0.1:PORT" once started.
  std::string url() const;
  // The reference wallet's "http://127.0.0.1:PORT" once started (a port of its own).
  std::string walletUrl() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvana
