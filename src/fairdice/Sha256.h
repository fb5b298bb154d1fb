#pragma once
// SHA-256 (FIPS 180-4) and HMAC-SHA256 (RFC 2104) in portable C++, for builds without OpenSSL's
// libcrypto (the browser's): the dice of a match are checked there with these. Both are plain
// values: a copy carries the state so far, so a fixed head is hashed once and copied per use.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvana::fairdice {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void update(const void* bytes, std::size_t count);
  void update(std::string_view text) { update(text.data(), text.size()); }
  // The digest of everything fed; the state is spent afterwards.
  Sha256Digest finish();

 private:
  void compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingBytes_ = 0;
  std::uint64_t totalBytes_ = 0;
};

class HmacSha256 {
 public:
  // A key longer than SHA-256's 64-byte block is hashed first, a shorter one padded with zeros.
  HmacSha256(const void* key, std::size_t keyBytes);
  void update(const void* bytes, std::size_t count) { inner_.update(bytes, count); }
  void update(std::string_view text) { inner_.update(text); }
  Sha256Digest finish();

 private:
  Sha256 inner_, outer_;
};

}  // namespace quorvana::fairdice
