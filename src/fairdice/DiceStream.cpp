#include "fairdice/DiceStream.h"

#include <algorithm>
#include <stdexcept>

#include "fairdice/HexBytes.h"

namespace quorvana::fairdice {
namespace {

void ensureSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not start");
}

void feed(crypto_auth_hmacsha256_state& state, std::string_view text) {
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace

Seed drawSeed() {
  ensureSodium();
  Seed seed;
  randombytes_buf(seed.data(), seed.size());
  return seed;
}

std::string drawClientSeed() {
  ensureSodium();
  std::array<std::uint8_t, kClientSeedDigits / 2> bytes;
  randombytes_buf(bytes.data(), bytes.size());
  return toHex(bytes.data(), bytes.size());
}

bool validClientSeed(std::string_view text) {
  return text.size() == kClientSeedDigits &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool validMatchId(std::string_view text) {
  return !text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

Digest commitment(const Seed& seed, std::string_view roomName, std::string_view matchId) {
  ensureSodium();
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, seed.data(), seed.size());
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(roomName.data()), roomName.size());
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(":"), 1);
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(matchId.data()), matchId.size());
  Digest digest;
  crypto_hash_sha256_final(&state, digest.data());
  return digest;
}

DiceStream::DiceStream(const Seed& seed, std::string_view matchId, const std::vector<std::string>& clientSeeds) {
  ensureSodium();
  crypto_auth_hmacsha256_init(&keyed_, seed.data(), seed.size());
  feed(keyed_, matchId);
  feed(keyed_, ":");
  for (std::size_t i = 0; i < clientSeeds.size(); ++i) {
    if (i > 0) feed(keyed_, ",");
    feed(keyed_, clientSeeds[i]);
  }
  feed(keyed_, ":");
}

int DiceStream::at(std::uint64_t n, int faces) const {
  if (faces < 2 || faces > 255) throw std::invalid_argument("a die has 2 to 255 faces");
  const unsigned limit = 256u - 256u % static_cast<unsigned>(faces);
  const std::string index = std::to_string(n);
  for (std::uint64_t extension = 0;; ++extension) {
    crypto_auth_hmacsha256_state state = keyed_;
    feed(state, index);
    if (extension > 0) {
      feed(state, ":");
      feed(state, std::to_string(extension));
    }
    Digest digest;
    crypto_auth_hmacsha256_final(&state, digest.data());
    for (std::uint8_t byte : digest) {
      if (byte < limit) return byte % faces + 1;
    }
  }
}

}  // namespace quorvana::fairdice
