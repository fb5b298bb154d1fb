#pragma once
// The two byte streams a connection of the one port runs on: plain TCP, or TLS over TCP when
// the server has a certificate. Sessions are templates on these; only their .cpp files see
// the TLS headers.

#include <boost/beast/core/tcp_stream.hpp>

namespace boost::beast {
template <class NextLayer>
class ssl_stream;
}  // namespace boost::beast

namespace quorvana::server::net {

using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

}  // namespace quorvana::server::net
