#pragma once
// TLS of the client's https:// and wss:// connections: the server's certificate is checked
// against the trusted authorities (TrustedCa.h) and must name the host the address names.
#include <string>

#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "platform/net/TrustedCa.h"

namespace quorvana {

using TlsClientStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// The shared client TLS settings (peer verification on). Thread-safe.
boost::asio::ssl::context& clientTlsContext();

// Prepares a new stream for `host`: the name sent in the handshake (not for IP literals) and
// the name or address the certificate must carry. False and the cause in `error` otherwise
// (a CA file that could not be read included).
bool prepareTlsStream(TlsClientStream& stream, const std::string& host, std::string& error);

}  // namespace quorvana
