/*
 * Runs an asio io_context on one thread of its own and parses server addresses with libcurl. The
 * constructor starts the thread, post() and postAfter() queue work to it from any thread, and the
 * destructor stops and joins it. parseAddress() is independent of the loop and holds no state.
 */
#include "platform/net/NetLoop.h"

#include <curl/curl.h>

#include <memory>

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
  // Keeps run() from returning while nothing is queued; declared after the context because it
  // refers to it.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work = boost::asio::make_work_guard(context);
  std::thread thread;
};

NetLoop::NetLoop() : state_(std::make_unique<State>()) {
  state_->thread = std::thread([s = state_.get()] { s->context.run(); });
}

// The join has to come before state_ is freed, since the thread is still inside the context's
// run() until then.
NetLoop::~NetLoop() {
  state_->work.reset();
  state_->context.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

boost::asio::io_context& NetLoop::context() { return state_->context; }

void NetLoop::post(std::function<void()> call) { boost::asio::post(state_->context, std::move(call)); }

void NetLoop::postAfter(double seconds, std::function<void()> call) {
  // Negative delays become 0. The delay starts when the posted lambda runs on the I/O thread, so a
  // busy loop adds to it.
  const auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
  boost::asio::post(state_->context, [this, delay, call = std::move(call)]() mutable {
    auto timer = std::make_shared<boost::asio::steady_timer>(state_->context, delay);
    // The handler holds the timer's shared_ptr; without it the timer would die at the end of this
    // lambda, which cancels the wait.
    timer->async_wait([timer, call = std::move(call)](const boost::system::error_code& ec) {
      if (!ec) call();
    });
  });
}

namespace {

// One part of a parsed address; empty when it has none.
std::string urlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return {};
  std::string value(text);
  curl_free(text);
  return value;
}

}  // namespace

bool parseAddress(const std::string& url, NetAddress& out) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
  if (!parsed || url.find("://") == std::string::npos) return false;
  // The flag lets the parser accept schemes this libcurl does not support itself, which may
  // include ws; the scheme is checked below instead.
  if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return false;
  NetAddress a;
  a.scheme = urlPart(parsed.get(), CURLUPART_SCHEME);
  const bool secure = a.scheme == "https" || a.scheme == "wss";
  if (!secure && a.scheme != "http" && a.scheme != "ws") return false;
  if (!urlPart(parsed.get(), CURLUPART_USER).empty() || !urlPart(parsed.get(), CURLUPART_PASSWORD).empty()) return false;
  a.host = urlPart(parsed.get(), CURLUPART_HOST);
  if (a.host.size() > 2 && a.host.front() == '[' && a.host.back() == ']') a.host = a.host.substr(1, a.host.size() - 2);
  a.port = urlPart(parsed.get(), CURLUPART_PORT);
  if (a.port.empty()) a.port = secure ? "443" : "80";
  const std::string path = urlPart(parsed.get(), CURLUPART_PATH);
  const std::string query = urlPart(parsed.get(), CURLUPART_QUERY);
  a.target = (path.empty() ? "/" : path) + (query.empty() ? "" : "?" + query);
  if (a.host.empty() || a.port.find_first_not_of("0123456789") != std::string::npos) return false;
  out = a;
  return true;
}

}  // namespace quorvana
