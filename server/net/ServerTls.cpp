#include "server/net/ServerTls.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>

namespace quorvana::server::net {

namespace ssl = boost::asio::ssl;

namespace {

// What OpenSSL's reason means for the operator who has to fix the file. Reasons not in the
// table keep OpenSSL's words, which are still better than the bare library name.
std::string specificWords(unsigned long code, const char* what) {
  const int reason = ERR_GET_REASON(code);
  if (ERR_GET_LIB(code) == ERR_LIB_X509 && (reason == X509_R_KEY_VALUES_MISMATCH || reason == X509_R_KEY_TYPE_MISMATCH))
    return std::string("it is not the ") + what + " of the certificate (renewed one without the other?)";
  if (ERR_GET_LIB(code) == ERR_LIB_PEM) {
    switch (reason) {
      case PEM_R_NO_START_LINE:
        return std::string("it is not PEM text holding a ") + what + " (no -----BEGIN line)";
      case PEM_R_BAD_END_LINE:
      case PEM_R_BAD_BASE64_DECODE:
      case PEM_R_SHORT_HEADER:
        return std::string("its PEM text is damaged (cut short or edited); copy the ") + what + " again";
      case PEM_R_BAD_PASSWORD_READ:
      case PEM_R_PROBLEMS_GETTING_PASSWORD:
        return "the key is protected by a passphrase; give the server a key without one "
               "(openssl pkey -in KEY -out PLAIN.key)";
    }
  } else if (ERR_GET_LIB(code) == ERR_LIB_SSL) {
    switch (reason) {
      case SSL_R_EE_KEY_TOO_SMALL:
        return "the key is too small for the system's TLS policy (use RSA of 2048 bits or more, or EC)";
      case SSL_R_CA_MD_TOO_WEAK:
        return "the certificate is signed with a digest the system's TLS policy refuses (SHA-1 or MD5); "
               "issue it again with SHA-256";
    }
  }
  return "";
}

// A file of the wrong kind (a certificate given as the key, a key in DER form), which OpenSSL
// calls "unsupported" or "PEM lib" when it has nothing more precise.
std::string generalWords(unsigned long code, const char* what) {
  const int reason = ERR_GET_REASON(code);
  if (reason == ERR_R_PEM_LIB || (ERR_GET_LIB(code) == ERR_LIB_OSSL_DECODER && reason == ERR_R_UNSUPPORTED))
    return std::string("it holds no ") + what + " in PEM form (is it another file of the pair, or DER?)";
  return "";
}

// The cause in words, from the error Boost took off OpenSSL's queue and what is left on it
// (which is emptied): the most precise cause known, else OpenSSL's own reason.
std::string reasonOf(const boost::system::error_code& ec, const char* what) {
  std::vector<unsigned long> codes;
  if (ec.category() == boost::asio::error::get_ssl_category()) codes.push_back(static_cast<unsigned long>(ec.value()));
  for (unsigned long code = ERR_get_error(); code != 0; code = ERR_get_error()) codes.push_back(code);
  for (const auto& words : {specificWords, generalWords}) {
    for (const unsigned long code : codes) {
      if (std::string text = words(code, what); !text.empty()) return text;
    }
  }
  for (const unsigned long code : codes) {
    if (const char* reason = ERR_reason_error_string(code)) return std::string("OpenSSL says: ") + reason;
  }
  return ec ? ec.message() : "unusable";
}

// Opening the file ourselves first names the usual faults (missing, not readable by the
// server's user) in the system's words instead of OpenSSL's "system lib".
bool readable(const std::string& file, const char* option, std::string& error) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    const int cause = errno;
    error = std::string(option) + ": cannot read " + file + ": " + std::strerror(cause);
    if (cause == EACCES) error += " (the server's user must be able to read it)";
    return false;
  }
  std::fclose(f);
  return true;
}

}  // namespace

std::shared_ptr<ssl::context> loadServerTls(const std::string& certFile, const std::string& keyFile,
                                            std::string& error) {
  if (!readable(certFile, "--tls-cert", error) || !readable(keyFile, "--tls-key", error)) return nullptr;
  auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
  ERR_clear_error();
  boost::system::error_code ec;
  context->use_certificate_chain_file(certFile, ec);
  if (ec) {
    error = "--tls-cert: cannot use " + certFile + ": " + reasonOf(ec, "certificate");
    return nullptr;
  }
  context->use_private_key_file(keyFile, ssl::context::pem, ec);
  if (ec) {
    error = "--tls-key: cannot use " + keyFile + ": " + reasonOf(ec, "private key");
    return nullptr;
  }
  if (SSL_CTX_check_private_key(context->native_handle()) != 1) {
    error = "--tls-key: " + keyFile + " is not the key of the certificate in " + certFile +
            " (renewed one without the other?)";
    ERR_clear_error();
    return nullptr;
  }
  return context;
}

ServerTls::ServerTls(std::string certFile, std::string keyFile)
    : certFile_(std::move(certFile)), keyFile_(std::move(keyFile)) {}

bool ServerTls::load(std::string& error) {
  auto fresh = loadServerTls(certFile_, keyFile_, error);
  if (!fresh) return false;
  std::lock_guard lock(mutex_);
  loaded_.push_back(fresh);
  current_.store(fresh.get());
  return true;
}

}  // namespace quorvana::server::net
