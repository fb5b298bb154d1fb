/*
 * Builds the TLS context for the server from two PEM files, stopping at the first step that fails.
 * Each failure becomes one line in `error` that names the option and the file, with the cause
 * taken from OpenSSL's error queue where it has one. That queue belongs to the calling thread and
 * keeps old entries, which is why it is cleared around the loading.
 */
#include "server/net/ServerTls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>

namespace quorvana::server::net {

namespace ssl = boost::asio::ssl;

namespace {

// OpenSSL's own reason when it has one ("no start line", "key values mismatch"), which says
// more than the generic error code text.
std::string reasonOf(const boost::system::error_code& ec) {
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (code != 0) {
    // OpenSSL returns null for a code it has no text for, and then the Boost message below is
    // used.
    if (const char* reason = ERR_reason_error_string(code)) return reason;
  }
  return ec ? ec.message() : "unusable";
}

}  // namespace

std::shared_ptr<ssl::context> loadServerTls(const std::string& certFile, const std::string& keyFile,
                                            std::string& error) {
  auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
  // Errors left by earlier OpenSSL calls on this thread would otherwise be reported as the cause
  // here.
  ERR_clear_error();
  boost::system::error_code ec;
  context->use_certificate_chain_file(certFile, ec);
  if (ec) {
    error = "--tls-cert: cannot use " + certFile + ": " + reasonOf(ec);
    return nullptr;
  }
  context->use_private_key_file(keyFile, ssl::context::pem, ec);
  if (ec) {
    error = "--tls-key: cannot use " + keyFile + ": " + reasonOf(ec);
    return nullptr;
  }
  if (SSL_CTX_check_private_key(context->native_handle()) != 1) {
    error = "--tls-key: " + keyFile + " is not the key of the certificate in " + certFile;
    ERR_clear_error();
    return nullptr;
  }
  return context;
}

}  // namespace quorvana::server::net
