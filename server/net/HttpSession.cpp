/*
 * Runs one connection as a loop of asynchronous steps: read() parses a request, route() picks the
 * answer, reply() writes it, and onWrite() either closes or calls read() again. Each pending
 * handler holds a shared_ptr to the session, which is destroyed when the last one goes. The flags
 * carry no lock, so shutdown(), cutOff() and the answer of a worker thread are posted to the
 * stream's executor. A WebSocket upgrade leaves the loop by moving the stream into a new
 * connection. run() comes first, on a session already owned by a shared_ptr.
 */
#include "server/net/HttpSession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "server/backend/BackendApi.h"
#include "server/net/Log.h"
#include "server/net/WsConnection.h"

namespace quorvana::server::net {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;

namespace {

std::string_view view(boost::beast::string_view text) { return {text.data(), text.size()}; }

// Without a '?' find() gives npos and the whole target is kept; "/healthz?x=1" gives "/healthz".
// The result points into the target's memory, so the request must outlive it.
std::string_view pathOf(std::string_view target) { return target.substr(0, target.find('?')); }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

// A TLS stream takes the server's TLS settings, which the listener only hands over when set.
template <class Stream>
Stream openStream(asio::ip::tcp::socket&& socket, ServerContext& context) {
  if constexpr (std::is_same_v<Stream, TlsStream>) {
    return Stream(std::move(socket), *context.tls->current());
  } else {
    return Stream(std::move(socket));
  }
}

template <class Stream>
HttpSession<Stream>::HttpSession(asio::ip::tcp::socket&& socket, ServerContext& context, EventLoop& loop)
    : stream_(openStream<Stream>(std::move(socket), context)),
      context_(context),
      loop_(loop),
      id_(context.tracker.nextId()) {
  beast::error_code ec;
  // The peer may already be gone here. The error_code form then yields "unknown" where the other
  // overload would throw out of the constructor.
  auto endpoint = beast::get_lowest_layer(stream_).socket().remote_endpoint(ec);
  remoteAddress_ = ec ? "unknown" : endpoint.address().to_string();
  context_.metrics.connectionOpened(ConnectionKind::Http);
}

template <class Stream>
HttpSession<Stream>::~HttpSession() {
  context_.metrics.connectionClosed(ConnectionKind::Http);
  context_.tracker.remove(id_);
}

template <class Stream>
void HttpSession<Stream>::run() {
  // Registered here and not in the constructor, because weak_from_this() is empty until a
  // shared_ptr owns the session.
  context_.tracker.add(id_, this->weak_from_this());
  if constexpr (std::is_same_v<Stream, TlsStream>) {
    asio::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
      // The deadline sits on the TCP layer under the TLS stream; when it passes, onHandshake()
      // gets beast::error::timeout.
      beast::get_lowest_layer(self->stream_).expires_after(self->context_.config.handshakeTimeout);
      self->stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self](beast::error_code ec) { self->onHandshake(ec); });
    });
  } else {
    asio::dispatch(stream_.get_executor(), [self = this->shared_from_this()] { self->read(); });
  }
}

template <class Stream>
void HttpSession<Stream>::onHandshake(beast::error_code ec) {
  if (ec == asio::error::operation_aborted) return;
  if (ec) {
    // Scanners and plain HTTP on this port end here: counted, logged only when debugging.
    context_.metrics.error(ec == beast::error::timeout ? ErrorKind::Timeout : ErrorKind::BadHttp);
    logLine(LogLevel::Debug, "tls_handshake_failed", {{"remote", remoteAddress_}, {"error", ec.message()}});
    closeSocket(asio::ip::tcp::socket::shutdown_both);
    return;
  }
  // A shutdown can arrive after the handshake has finished but before this handler runs, so the
  // handler still sees success and must not start reading.
  if (closing_) {
    closeSocket(asio::ip::tcp::socket::shutdown_both);
    return;
  }
  read();
}

template <class Stream>
void HttpSession<Stream>::closeSocket(asio::socket_base::shutdown_type how) {
  beast::error_code ignored;
  beast::get_lowest_layer(stream_).socket().shutdown(how, ignored);
  // Only a full shutdown closes the stream as well, which cancels pending operations. After
  // shutdown_send the socket stays open until close() or the destructor.
  if (how == asio::ip::tcp::socket::shutdown_both) beast::get_lowest_layer(stream_).close();
}

template <class Stream>
void HttpSession<Stream>::shutdown() {
  asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
    // After an upgrade stream_ has been moved from, and the WebSocket connection owns the socket.
    if (self->upgraded_) return;
    self->closing_ = true;
    // Not busy means waiting for a request, in the middle of reading one or still in the
    // handshake: these close at once. A busy session finishes its reply, and onWrite() closes it
    // on seeing closing_.
    if (!self->busy_) {
      self->closeSocket(asio::ip::tcp::socket::shutdown_both);
    }
  });
}

// Unlike shutdown(), this doesn't wait for a reply in progress. If a worker still holds the
// request, its later reply() fails to write and onWrite() ends the session through the error.
template <class Stream>
void HttpSession<Stream>::cutOff() {
  asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
    if (self->upgraded_) return;
    self->closing_ = true;
    self->closeSocket(asio::ip::tcp::socket::shutdown_both);
  });
}

template <class Stream>
void HttpSession<Stream>::read() {
  // A parser handles one message, so each request gets a new one. buffer_ is kept, as it may
  // already hold the start of the next request.
  parser_.emplace();
  parser_->body_limit(context_.config.httpBodyMax);
  parser_->header_limit(static_cast<std::uint32_t>(context_.config.httpHeaderMax));
  // The whole request, first byte to last, must arrive within this time.
  beast::get_lowest_layer(stream_).expires_after(context_.config.requestTimeout);
  http::async_read(stream_, buffer_, *parser_,
                   [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
}

template <class Stream>
void HttpSession<Stream>::onRead(beast::error_code ec) {
  // The client closed between requests, or the operation was cancelled: a normal end, not counted
  // as an error.
  if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted) {
    closeSocket(asio::ip::tcp::socket::shutdown_send);
    return;
  }
  if (ec == beast::error::timeout) {
    context_.metrics.error(ErrorKind::Timeout);
    logLine(LogLevel::Info, "http_request_timeout", {{"remote", remoteAddress_}});
    beast::get_lowest_layer(stream_).close();
    return;
  }
  if (ec == http::error::body_limit) {
    context_.metrics.error(ErrorKind::BodyTooBig);
    // Keep-alive is off because the rest of the body is unread and would be parsed as the next
    // request.
    replyJson(413, "request_too_large", "the request body is over the limit", false);
    return;
  }
  if (ec == http::error::header_limit) {
    context_.metrics.error(ErrorKind::BadHttp);
    replyJson(431, "header_too_large", "the request header is over the limit", false);
    return;
  }
  if (ec) {
    context_.metrics.error(ErrorKind::BadHttp);
    // This compares categories, not codes: any remaining error from Beast's HTTP parser gets a
    // 400. Others, such as a connection reset, have no one left to answer.
    if (ec.category() == http::make_error_code(http::error::bad_method).category()) {
      replyJson(400, "invalid_request", "not an HTTP request", false);
    } else {
      beast::get_lowest_layer(stream_).close();
    }
    return;
  }
  context_.metrics.httpRequest();
  // Set only for a completely read request, so the error replies above leave it empty and
  // onWrite() records no latency for them.
  requestStarted_ = std::chrono::steady_clock::now();
  route(parser_->release());
}

template <class Stream>
void HttpSession<Stream>::route(Request request) {
  const std::string_view path = pathOf(view(request.target()));
  if (beast::websocket::is_upgrade(request)) {
    // Stays null for an unknown path and also when the context has no service for a known one;
    // both end in the 404.
    WsEndpoint* endpoint = nullptr;
    ConnectionKind kind = ConnectionKind::Rooms;
    if (path == "/rooms") {
      endpoint = context_.rooms;
    } else if (path == "/chat") {
      endpoint = context_.chat;
      kind = ConnectionKind::Chat;
    }
    if (!endpoint) {
      replyJson(404, "not_found", "no WebSocket service at this path", false);
      return;
    }
    // Set before the stream is moved, so that a shutdown() or cutOff() still queued leaves the
    // moved-from stream alone.
    upgraded_ = true;
    // The client may have sent WebSocket bytes right behind the upgrade request. They are already
    // out of the socket, so they must be handed over or they would be lost.
    std::string early(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    buffer_.consume(buffer_.size());
    auto connection = std::make_shared<WsConnection<Stream>>(std::move(stream_), loop_, context_.tracker.nextId(),
                                                             remoteAddress_, context_.config, context_.metrics, kind,
                                                             context_.tracker);
    connection->run(request, std::move(early), *endpoint);
    // No read or write is started again, so the session ends once its last shared_ptr is released.
    // The new connection has its own id in the tracker.
    return;
  }
  const bool keepAlive = request.keep_alive() && !closing_;
  if (path == "/healthz") {
    replyText(200, "{\"status\":\"ok\"}\n", keepAlive, "application/json");
  } else if (path == "/metrics") {
    replyText(200, context_.metrics.render(), keepAlive, "text/plain; version=0.0.4");
  } else if (path == "/play" && context_.web) {
    // The page's relative names (its files, its service worker's scope) need the slash.
    Response response{http::status::permanent_redirect, request.version()};
    response.set(http::field::location, "/play/");
    response.set(http::field::content_type, "text/plain");
    response.keep_alive(keepAlive);
    reply(std::move(response));
  } else if (startsWith(path, "/play/") && context_.web) {
    // Drops the six characters of "/play/": "/play/a.js" asks for "a.js", and "/play/" itself for
    // the empty name.
    serveWebFile(request, path.substr(6), keepAlive);
  } else if (startsWith(path, "/backend/") || startsWith(path, "/social/") || startsWith(path, "/api/")) {
    // /api/ is the wallet's: served where the wallet service is this server's backend.
    callBackend(std::move(request));
  } else {
    replyJson(404, "not_found", "no such endpoint", keepAlive);
  }
}

template <class Stream>
void HttpSession<Stream>::callBackend(Request request) {
  const bool keepAlive = request.keep_alive() && !closing_;
  if (!context_.backend) {
    context_.metrics.error(ErrorKind::BackendFailure);
    replyJson(503, "unavailable", "the backend is not configured on this server", keepAlive);
    return;
  }
  HttpRequest call;
  call.method = std::string(view(request.method_string()));
  std::string_view target = view(request.target());
  auto question = target.find('?');
  call.path = std::string(target.substr(0, question));
  // "/social/x?a=1" is split into path "/social/x" and query "a=1", without the '?'.
  if (question != std::string_view::npos) call.query = std::string(target.substr(question + 1));
  call.body = std::move(request.body());
  if (auto it = request.find(http::field::authorization); it != request.end()) call.authorization = std::string(view(it->value()));
  call.remoteAddress = remoteAddress_;
  const unsigned version = request.version();

  // Set before the job is queued, so that a shutdown() during the backend call waits for the
  // answer.
  busy_ = true;
  BackendApi* backend = context_.backend;
  // Password hashing has a pool of its own, so those calls don't take up the threads that serve
  // the others.
  WorkerPool& pool = backend->hashesPassword(call.path) ? context_.hashWorkers : context_.workers;
  auto job = [self = this->shared_from_this(), backend, call = std::move(call), keepAlive, version]() {
    HttpResponse answer;
    try {
      // Runs on a worker thread, so it works on its own copy of the request data and leaves the
      // stream and flags alone.
      answer = backend->handle(call);
    } catch (const std::exception& e) {
      self->context_.metrics.error(ErrorKind::BackendFailure);
      logLine(LogLevel::Error, "backend_failed", {{"path", call.path}, {"what", e.what()}});
      // The exception's text goes to the log only; the client gets a fixed message.
      answer = HttpResponse{500, "{\"error\":\"internal\",\"message\":\"internal error\"}", "application/json", {}};
    }
    asio::post(self->stream_.get_executor(), [self, answer = std::move(answer), keepAlive, version]() {
      Response response{static_cast<http::status>(answer.status), version};
      response.set(http::field::content_type, answer.contentType);
      for (const auto& [name, value] : answer.headers) response.set(name, value);
      response.body() = answer.body;
      // closing_ is checked again, as a shutdown may have come while the worker ran; keepAlive was
      // fixed before that.
      response.keep_alive(keepAlive && !self->closing_);
      self->reply(std::move(response));
    });
  };
  // A refused job never runs and so never replies. The session must answer here, or the client
  // would wait for nothing.
  if (!pool.submit(std::move(job))) {
    busy_ = false;
    context_.metrics.error(ErrorKind::Overloaded);
    Response response{http::status::service_unavailable, version};
    response.set(http::field::content_type, "application/json");
    response.set(http::field::retry_after, "1");
    response.body() = "{\"error\":\"busy\",\"message\":\"the server is busy, try again shortly\"}";
    response.keep_alive(keepAlive);
    reply(std::move(response));
  }
}

template <class Stream>
void HttpSession<Stream>::serveWebFile(const Request& request, std::string_view name, bool keepAlive) {
  if (request.method() != http::verb::get) {
    replyJson(405, "method_not_allowed", "the game's files are read with GET", keepAlive);
    return;
  }
  const WebFile* file = context_.web->find(name);
  if (!file) {
    replyJson(404, "not_found", "no such file of the game", keepAlive);
    return;
  }
  Response response{http::status::ok, request.version()};
  response.set(http::field::cache_control, file->cacheControl);
  response.set(http::field::etag, file->etag);
  response.set(http::field::vary, "Accept-Encoding");
  response.set("X-Content-Type-Options", "nosniff");
  // The header's whole value must equal the ETag. The 304 then carries the caching headers set
  // above but no body; anything else gets the file with a 200.
  if (auto match = request.find(http::field::if_none_match); match != request.end() && view(match->value()) == file->etag) {
    response.result(http::status::not_modified);
    response.keep_alive(keepAlive);
    reply(std::move(response));
    return;
  }
  response.set(http::field::content_type, file->contentType);
  bool gzip = false;
  // An empty gzipBody means there is no compressed form, and the plain body is sent whatever the
  // client accepts.
  if (auto accepts = request.find(http::field::accept_encoding); accepts != request.end() && !file->gzipBody.empty())
    gzip = view(accepts->value()).find("gzip") != std::string_view::npos;
  if (gzip) response.set(http::field::content_encoding, "gzip");
  const std::string& body = gzip ? file->gzipBody : file->body;
  response.body() = body;
  response.keep_alive(keepAlive);
  reply(std::move(response));
}

template <class Stream>
void HttpSession<Stream>::replyText(unsigned status, std::string body, bool keepAlive, std::string contentType) {
  // 11 is Beast's number for HTTP/1.1, used here whatever version the request had.
  Response response{static_cast<http::status>(status), 11};
  response.set(http::field::content_type, contentType);
  response.body() = std::move(body);
  response.keep_alive(keepAlive);
  reply(std::move(response));
}

template <class Stream>
void HttpSession<Stream>::replyJson(unsigned status, std::string_view code, std::string_view message, bool keepAlive) {
  // The parts are joined without JSON escaping, so a quote or backslash in code or message would
  // break the body.
  std::string body = "{\"error\":\"";
  body += code;
  body += "\",\"message\":\"";
  body += message;
  body += "\"}";
  replyText(status, std::move(body), keepAlive, "application/json");
}

template <class Stream>
void HttpSession<Stream>::reply(Response response) {
  busy_ = true;
  // Must follow the last change to the body, since it sets Content-Length from it.
  response.prepare_payload();
  // async_write() keeps only a reference to the message. response_ holds it alive until onWrite()
  // releases it.
  response_ = std::make_shared<Response>(std::move(response));
  const bool close = response_->need_eof();
  // The write gets a full time limit of its own, not what was left from reading the request.
  beast::get_lowest_layer(stream_).expires_after(context_.config.requestTimeout);
  http::async_write(stream_, *response_, [self = this->shared_from_this(), close](beast::error_code ec, std::size_t) {
    self->onWrite(close, ec);
  });
}

template <class Stream>
void HttpSession<Stream>::onWrite(bool close, beast::error_code ec) {
  busy_ = false;
  if (requestStarted_) context_.metrics.requestLatency().observe(std::chrono::steady_clock::now() - *requestStarted_);
  requestStarted_.reset();
  response_.reset();
  // closing_ counts here too: a shutdown during the write finds the session busy and leaves the
  // closing to this line.
  if (ec || close || closing_) {
    closeSocket(asio::ip::tcp::socket::shutdown_send);
    beast::get_lowest_layer(stream_).close();
    return;
  }
  read();
}

// The member bodies are in this .cpp, so other files can link only the stream types instantiated
// here. A new one needs its own line.
template class HttpSession<PlainStream>;
template class HttpSession<TlsStream>;

}  // namespace quorvana::server::net
