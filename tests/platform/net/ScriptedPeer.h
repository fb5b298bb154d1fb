#pragma once
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvana::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Plays one scripted WebSocket connection on a loopback port. Script steps: "<text" waits for a
// client message that contains `text`; "!close" closes the connection (policy code);
// anything else is sent as one text message. Reads time out after 5 s, so nothing hangs.
class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::vector<std::string> script)
      : acceptor_(context_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this, script = std::move(script)] {
      tcp::socket socket(context_);
      beast::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec) return;
      const timeval timeout{5, 0};
      ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      websocket::stream<tcp::socket> ws(std::move(socket));
      try {
        ws.accept();
        for (const auto& step : script) {
          if (step.rfind("<", 0) == 0) {
            while (true) {
              beast::flat_buffer buffer;
              ws.read(buffer);
              const std::string text = beast::buffers_to_string(buffer.data());
              record(text);
              if (text.find(step.substr(1)) != std::string::npos) break;
            }
          } else if (step == "!close") {
            ws.close(websocket::close_code::policy_error);
            return;
          } else {
            ws.text(true);
            ws.write(asio::buffer(step));
          }
        }
        while (true) {  // until the client goes (or the read times out)
          beast::flat_buffer buffer;
          ws.read(buffer);
          record(beast::buffers_to_string(buffer.data()));
        }
      } catch (const std::exception&) {
      }
    });
  }
  ~ScriptedPeer() {
    beast::error_code ec;
    acceptor_.close(ec);
    thread_.join();
  }
  std::string url(const std::string& path) const { return "ws://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<std::string> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void record(std::string text) {
    std::lock_guard lock(mutex_);
    received_.push_back(std::move(text));
  }

  asio::io_context context_;
  tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> received_;
  std::thread thread_;
};

}  // namespace quorvana::testing
