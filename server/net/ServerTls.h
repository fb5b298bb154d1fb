#pragma once
// The server's TLS settings from its certificate chain and private key (PEM files), loaded at
// start and again on SIGHUP.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace boost::asio::ssl {
class context;
}  // namespace boost::asio::ssl

namespace quorvana::server::net {

// TLS 1.2 and later with the chain in `certFile` and the key in `keyFile`, which must belong
// together. Null and one line naming the file and what to do about it when either cannot be
// used.
std::shared_ptr<boost::asio::ssl::context> loadServerTls(const std::string& certFile, const std::string& keyFile,
                                                         std::string& error);

// The settings new connections take. load() reads the files again and, when they can be used,
// makes them the current ones; connections already open keep theirs. Every settings object
// loaded stays alive until the server goes (a renewal every few weeks costs a few KiB), so a
// connection being made on another thread never holds one that is freed.
class ServerTls {
 public:
  ServerTls(std::string certFile, std::string keyFile);

  // False with the reason in `error` (the current settings stay) when the files cannot be used.
  bool load(std::string& error);
  boost::asio::ssl::context* current() const { return current_.load(); }

 private:
  const std::string certFile_, keyFile_;
  std::mutex mutex_;  // one load at a time
  std::vector<std::shared_ptr<boost::asio::ssl::context>> loaded_;
  std::atomic<boost::asio::ssl::context*> current_{nullptr};
};

}  // namespace quorvana::server::net
