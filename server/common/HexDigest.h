#pragma once
// A keyless generic hash of a text as lowercase hex: stored digests of device tokens, recovery
// fingerprints, the content of a money request. Not for passwords (those are argon2id).
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvana::server {

// The `bytes`-byte digest of `text` (16 to 64 bytes) as 2 * bytes hex digits.
std::string hexDigest(std::string_view text, std::size_t bytes = 32);

}  // namespace quorvana::server
