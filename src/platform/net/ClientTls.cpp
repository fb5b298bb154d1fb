/*
 * Keeps one client TLS context for the process behind a mutex, built on first use or by
 * setTrustedCaFile, and ties each new stream to the host it must reach. Failing to load
 * certificates does not stop the context from being made: the cause is kept in TlsState::problem,
 * and prepareTlsStream reports it before any handshake. Set an explicit CA file before creating
 * streams, because a stream keeps the context it was made with.
 */
#include "platform/net/ClientTls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/ip/address.hpp>

namespace quorvana {

namespace ssl = boost::asio::ssl;

namespace {

struct TlsState {
  std::mutex mutex;
  bool chosen = false;  // the CA file below was decided (explicitly or from the environment)
  std::string caFile;
  std::unique_ptr<ssl::context> context;
  // Contexts replaced by setTrustedCaFile stay: a connection starting on another thread may
  // still hold one. Only an explicit call (once at start) adds to them.
  std::vector<std::unique_ptr<ssl::context>> replaced;
  std::string problem;  // why the context cannot verify anything
};

TlsState& state() {
  static TlsState s;
  return s;
}

std::unique_ptr<ssl::context> makeContext(const std::string& caFile, std::string& problem) {
  auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  context->set_verify_mode(ssl::verify_peer);
  boost::system::error_code ec;
  if (caFile.empty()) {
    context->set_default_verify_paths(ec);
    if (ec) problem = "system certificate store: " + ec.message();
  } else {
    context->load_verify_file(caFile, ec);
    if (ec) problem = "CA file " + caFile + ": " + ec.message();
  }
  // OpenSSL queues errors per thread; one left over from loading could be taken for the failure of
  // a later TLS call on this thread.
  ERR_clear_error();
  return context;
}

// Call with s.mutex held. `chosen` lets the environment be read at most once, and not at all after
// setTrustedCaFile, even if that was given an empty path, which selects the system store.
void ensureContext(TlsState& s) {
  if (!s.chosen) {
    s.chosen = true;
    const char* fromEnvironment = std::getenv("QUORVANA_CA_FILE");
    s.caFile = fromEnvironment ? fromEnvironment : "";
  }
  if (!s.context) s.context = makeContext(s.caFile, s.problem);
}

}  // namespace

bool setTrustedCaFile(const std::string& path, std::string& error) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.chosen = true;
  s.caFile = path;
  s.problem.clear();
  if (s.context) s.replaced.push_back(std::move(s.context));
  s.context = makeContext(s.caFile, s.problem);
  error = s.problem;
  return s.problem.empty();
}

ssl::context& clientTlsContext() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  ensureContext(s);
  return *s.context;
}

bool prepareTlsStream(TlsClientStream& stream, const std::string& host, std::string& error) {
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    ensureContext(s);
    if (!s.problem.empty()) {
      error = s.problem;
      return false;
    }
  }
  SSL* native = stream.native_handle();
  boost::system::error_code ec;
  // Parsing serves as a test: "localhost" sets ec, so the host is then checked as a DNS name
  // instead of an IP address.
  boost::asio::ip::make_address(host, ec);
  const bool literal = !ec;
  X509_VERIFY_PARAM* param = SSL_get0_param(native);
  // A wildcard must fill a whole label: "*" can match, "www*" cannot.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  const int checked = literal ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                              : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
  if (checked != 1 || (!literal && SSL_set_tlsext_host_name(native, host.c_str()) != 1)) {
    ERR_clear_error();
    error = "cannot check the certificate of " + host;
    return false;
  }
  return true;
}

}  // namespace quorvana
