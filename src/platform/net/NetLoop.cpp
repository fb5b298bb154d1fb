#include "platform/net/NetLoop.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace quorvana {

struct NetLoop::State {
  boost::asio::io_context context{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work = boost::asio::make_work_guard(context);
  std::thread thread;
};

NetLoop::NetLoop() : state_(std::make_unique<State>()) {
  state_->thread = std::thread([s = state_.get()] { s->context.run(); });
}

NetLoop::~NetLoop() {
  state_->work.reset();
  state_->context.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

boost::asio::io_context& NetLoop::context() { return state_->context; }

void NetLoop::post(std::function<void()> call) { boost::asio::post(state_->context, std::move(call)); }

void NetLoop::postAfter(double seconds, std::function<void()> call) {
  const auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
  boost::asio::post(state_->context, [this, delay, call = std::move(call)]() mutable {
    auto timer = std::make_shared<boost::asio::steady_timer>(state_->context, delay);
    timer->async_wait([timer, call = std::move(call)](const boost::system::error_code& ec) {
      if (!ec) call();
    });
  });
}

bool parseAddress(const std::string& url, NetAddress& out) {
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return false;
  NetAddress a;
  a.scheme = url.substr(0, schemeEnd);
  if (a.scheme != "http" && a.scheme != "ws") return false;
  const auto hostStart = schemeEnd + 3;
  const auto pathStart = url.find('/', hostStart);
  const std::string authority = url.substr(hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart);
  a.target = pathStart == std::string::npos ? "/" : url.substr(pathStart);
  const auto colon = authority.rfind(':');
  if (colon == std::string::npos) {
    a.host = authority;
    a.port = "80";
  } else {
    a.host = authority.substr(0, colon);
    a.port = authority.substr(colon + 1);
  }
  if (a.host.empty() || a.port.empty() || a.port.find_first_not_of("0123456789") != std::string::npos) return false;
  out = a;
  return true;
}

std::string webSocketUrl(const std::string& serverUrl, const std::string& path) {
  NetAddress a;
  if (!parseAddress(serverUrl, a)) return {};
  return "ws://" + a.host + ":" + a.port + path;
}

}  // namespace quorvana
