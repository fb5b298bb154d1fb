/*
 * The test thread builds the server and reads its records while one background thread accepts,
 * reads, records and answers one connection at a time. The mutex guards the record list alone, and
 * a request joins that list before the script is asked, so a test can see a request whose reply is
 * still held back. The script runs on the background thread, so what it captures must outlive the
 * server and bear use from two threads. decodeForm stands apart and turns a recorded body into
 * pairs a test can compare.
 */
#pragma once
// A loopback HTTP peer for the wallet client: answers every POST with the reply its script
// gives for the path (200 with the body by default), records each request as it arrived
// (path, header names, raw body), and closes each connection after its reply. Reads time out
// after 5 s, so nothing hangs; it stops when destroyed.
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvana::testing {

struct FormRequest {
  std::string path;
  std::vector<std::string> headerNames;  // lower case, in order
  std::string contentType;
  std::string body;  // as sent
};

struct ScriptedReply {
  int status = 200;
  std::string body;
};

// The name=value pairs of a form body in order, percent-decoded ('+' is a blank).
inline std::vector<std::pair<std::string, std::string>> decodeForm(const std::string& body) {
  auto decode = [](const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') {
        out += ' ';
      } else if (text[i] == '%' && i + 2 < text.size()) {
        // Two hex digits make one byte, so %C3%BC comes out as the two UTF-8 bytes of ü.
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t start = 0;
  // An empty body gives no fields, while a trailing '&' gives a last pair of empty strings: for
  // "a=1&" start becomes 4, the body's size, which substr still accepts.
  while (start <= body.size() && !body.empty()) {
    const auto end = body.find('&', start);
    const std::string pair = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const auto equals = pair.find('=');
    // Splits at the first '=' before decoding, so an encoded %3D stays inside its value. Without
    // '=' the whole text is the name and the value is empty.
    fields.emplace_back(decode(pair.substr(0, equals)), equals == std::string::npos ? "" : decode(pair.substr(equals + 1)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return fields;
}

class FormServer {
 public:
  explicit FormServer(std::function<ScriptedReply(const FormRequest&)> script = {})
      : script_(std::move(script)), acceptor_(context_, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
    // Port 0 lets the system choose a free port, so the number is known only after the bind.
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { serve(); });
  }
  ~FormServer() {
    // Set before the connection below, so that the accept it wakes sees the flag and returns
    // instead of waiting for a request on it.
    stopping_ = true;
    // Wakes the blocking accept with one last connection.
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket poke(context);
    boost::beast::error_code ec;
    poke.connect({boost::asio::ip::make_address("127.0.0.1"), port_}, ec);
    thread_.join();
  }

  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  unsigned short port() const { return port_; }

  std::vector<FormRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::size_t requestCount() const { return requests().size(); }

 private:
  void serve() {
    namespace http = boost::beast::http;
    while (!stopping_) {
      boost::asio::ip::tcp::socket socket(context_);
      boost::beast::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec || stopping_) return;
      const timeval timeout{5, 0};
      ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      boost::beast::flat_buffer buffer;
      http::request<http::string_body> request;
      http::read(socket, buffer, request, ec);
      // A connection that carries no readable HTTP request, such as a TLS handshake, is dropped
      // without a record or a reply.
      if (ec) continue;
      FormRequest seen;
      seen.path = std::string(request.target());
      for (const auto& field : request) {
        std::string name(field.name_string());
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        seen.headerNames.push_back(name);
      }
      seen.contentType = std::string(request[http::field::content_type]);
      seen.body = request.body();
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(seen);
      }
      const ScriptedReply answer = script_ ? script_(seen) : ScriptedReply{};
      http::response<http::string_body> response{static_cast<http::status>(answer.status), 11};
      response.set(http::field::content_type, "text/plain");
      response.body() = answer.body;
      response.keep_alive(false);
      // Derives Content-Length from the body, so the body must be in place by now.
      response.prepare_payload();
      http::write(socket, response, ec);
      socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
    }
  }

  std::function<ScriptedReply(const FormRequest&)> script_;
  boost::asio::io_context context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<FormRequest> requests_;
  // Declared last and started in the constructor's body, so serve() finds the other members built.
  std::thread thread_;
};

}  // namespace quorvana::testing
