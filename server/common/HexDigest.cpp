/*
 * Hashes with libsodium's generic hash and returns the digest as hex text.
 */
#include "server/common/HexDigest.h"

#include <sodium.h>

#include <vector>

namespace quorvana::server {

std::string hexDigest(std::string_view text, std::size_t bytes) {
  std::vector<unsigned char> digest(bytes);
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     nullptr, 0);
  // One char more than the digits, as sodium_bin2hex ends its output with a NUL: 32 bytes need 65,
  // and pop_back() leaves 64.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  hex.pop_back();
  return hex;
}

}  // namespace quorvana::server
