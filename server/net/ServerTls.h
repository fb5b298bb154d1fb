#pragma once
// The server's TLS settings from its certificate chain and private key (PEM files).

#include <memory>
#include <string>

namespace boost::asio::ssl {
class context;
}  // namespace boost::asio::ssl

namespace quorvana::server::net {

// TLS 1.2 and later with the chain in `certFile` and the key in `keyFile`, which must belong
// together. Null and one line naming the file and the cause when either cannot be used.
std::shared_ptr<boost::asio::ssl::context> loadServerTls(const std::string& certFile, const std::string& keyFile,
                                                         std::string& error);

}  // namespace quorvana::server::net
